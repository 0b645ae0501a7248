#!/usr/bin/env bash
# A minute of each scene recorded with --audio-out, the bot playing the game: nothing reaches
# -1 dBFS, the music sounds from the first second, the effects sit 3 to 8 dB over the music, and
# recording changes nothing the game does.
set -euo pipefail
game="$1"
levels="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
figure() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
expect() {  # what value op bound
  if ! awk -v v="$2" -v b="$4" "BEGIN { exit !(v $3 b) }"; then echo "$1: $2, expected $3 $4"; fail=1; fi
}

record() {  # name scene extra-args...
  local name=$1 scene=$2
  shift 2
  "$game" --headless --frames 3600 --seed 11 --data-dir "$work/$name" --scene "$scene" \
          --audio-out "$work/$name.wav" --audio-stems "$work/$name" --trace "$work/$name.jsonl" "$@" \
          2>"$work/$name.log"
  "$levels" "$work/$name.wav" "$work/$name.music.wav" "$work/$name.effects.wav" >"$work/$name.txt"
  expect "$name seconds" "$(figure seconds "$work/$name.txt")" ">=" 59.9
  expect "$name peak dBFS" "$(figure peak_dbfs "$work/$name.txt")" "<" -1
}

record game SampleScene --pref tutorialDone=1 --autoplay good
record title TestConcurrentAnimations
record death GameOver
# The boot scene takes the first 0.2 s; the title's music is heard from the scene's first frame,
# the death screen's once the falling writing passes its zone, within the scene's first second.
expect "title music first heard (s)" "$(figure music_first_heard_s "$work/title.txt")" "<=" 0.25
expect "title music in its first second (dB)" "$(figure music_first_second_db "$work/title.txt")" ">" -35
expect "death music first heard (s)" "$(figure music_first_heard_s "$work/death.txt")" "<=" 1.2
# The game's music starts when the fade-in from the title has ended.
expect "game music first heard (s)" "$(figure music_first_heard_s "$work/game.txt")" "<=" 1.25
expect "game music first heard (s)" "$(figure music_first_heard_s "$work/game.txt")" ">=" 0
over=$(figure effects_over_music_db "$work/game.txt")
expect "game effects over the music (dB)" "${over:--99}" ">=" 3
expect "game effects over the music (dB)" "${over:--99}" "<=" 8

# The same run without a recording raises the same events.
"$game" --headless --frames 3600 --seed 11 --data-dir "$work/plain" --scene SampleScene --pref tutorialDone=1 \
        --autoplay good --trace "$work/plain.jsonl" 2>"$work/plain.log"
if ! cmp -s "$work/game.jsonl" "$work/plain.jsonl"; then echo "recording the sound changed the trace"; fail=1; fi
if [ "$fail" != 0 ]; then for f in "$work"/*.txt; do echo "== $(basename "$f")"; cat "$f"; done; fi
exit $fail
