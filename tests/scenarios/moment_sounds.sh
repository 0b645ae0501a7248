#!/usr/bin/env bash
# The big moments, recorded with --audio-out (two minutes of play, so each moment comes): nothing
# reaches -1 dBFS, and each moment's event is heard on the effects stem in the third of a second
# after it (a full stack, the tea ready, the frenzy and its table; wasabi eaten and a deadly fugu;
# the low bar, the bill and its button; the chef's speech boxes).
set -euo pipefail
game="$1"
levels="$2"
data="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
heard_db=-40

# Seconds of the first few events named (a jq-free read of the trace: frames at 60 a second).
times() {  # trace name [filter]
  # awk reads to the end: a head that stopped early would fail the pipe.
  grep "\"name\":\"$2\"" "$1" | grep -- "${3:-}" | sed 's/^{"frame":\([0-9]*\),.*/\1/' |
    awk 'NR <= 3 { printf "%.3f ", $1 / 60.0 }'
}

record() {  # name frames events... -- args...
  local name=$1 frames=$2
  shift 2
  local events=()
  while [ "$1" != "--" ]; do events+=("$1"); shift; done
  shift
  "$game" --headless --frames "$frames" --data-dir "$work/$name" --audio-out "$work/$name.wav" \
          --audio-stems "$work/$name" --trace "$work/$name.jsonl" "$@" 2>"$work/$name.log"
  local at=()
  for e in "${events[@]}"; do
    local event=${e%%:*} filter=
    [ "$event" != "$e" ] && filter=${e#*:}
    local t
    t=$(times "$work/$name.jsonl" "$event" "$filter")
    if [ -z "$t" ]; then echo "$name: no $e in the trace"; fail=1; fi
    at+=($t)
  done
  "$levels" "$work/$name.wav" "$work/$name.music.wav" "$work/$name.effects.wav" --at "${at[@]}" >"$work/$name.txt"
  local peak
  peak=$(awk '$1 == "peak_dbfs" { print $2 }' "$work/$name.txt")
  if ! awk -v p="$peak" 'BEGIN { exit !(p < -1) }'; then echo "$name: peak $peak dBFS"; fail=1; fi
  while read -r _ t db; do
    if ! awk -v d="$db" -v h="$heard_db" 'BEGIN { exit !(d > h) }'; then
      echo "$name: nothing heard at ${t}s ($db dB)"; fail=1
    fi
  done < <(grep '^effects_at' "$work/$name.txt")
}

record game 7200 StackFull DrinkTea FrenzyMode WoodenTableSpawned -- \
       --seed 7 --scene SampleScene --pref tutorialDone=1 --autoplay good
record greedy 7200 'SushiTapped:"wasabi":true' LivesExhausted -- \
       --seed 1 --scene SampleScene --pref tutorialDone=1 --autoplay greedy
record bill 3600 HungerLow GameOver ButtonPressed -- \
       --seed 5 --scene SampleScene --pref tutorialDone=1 --input "$data/bill_buttons.jsonl" --ads fail
record tutorial 3600 DialogPressed TeaDrank -- --seed 3 --scene SampleScene --autoplay good
for f in "$work"/*.txt; do echo "== $(basename "$f")"; cat "$f"; done
exit $fail
