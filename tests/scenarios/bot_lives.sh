#!/usr/bin/env bash
# The good bot over half an hour of game time on each of ten seeds, game after game, through the
# real input path: it never loses a life. A life lost means the game cheated a careful player.
set -euo pipefail
game="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Game time stands still on the bill and during the continue offer, so the run has more frames
# than the half hour needs at 60 a second; the check below makes sure the half hour was reached.
frames=115000
one_seed() {
  local seed="$1"
  "$game" --headless --frames "$frames" --seed "$seed" --data-dir "$work/$seed" --pref tutorialDone=1 \
          --autoplay good --trace - 2>"$work/$seed.log" |
    awk -v seed="$seed" >"$work/$seed.sum" '
      /"name":"LivesExhausted"/ { lost++; if (where == "") where = substr($0, 1, 400) }
      /"name":"SushiTapped"/ { eaten++ }
      { if (match($0, /"time":[0-9.]+/)) t = substr($0, RSTART + 7, RLENGTH - 7) }
      END { printf "seed %s: %d lives lost, %d plates eaten, game time %s\n", seed, lost, eaten, t;
            if (where != "") print "  first: " where }'
}
export -f one_seed
export game work frames
seeds=(1 2 3 4 5 6 7 8 9 10)
printf '%s\n' "${seeds[@]}" | xargs -P 4 -I{} bash -c 'one_seed {}'
for seed in "${seeds[@]}"; do cat "$work/$seed.sum"; done >"$work/summary"
cat "$work/summary"
fail=0
while read -r _ seed lost _ _ eaten _ _ _ _ time; do
  seed=${seed%:}
  if [[ "$lost" != 0 ]]; then echo "seed $seed lost $lost lives"; fail=1; fi
  if [[ "$eaten" -lt 1000 ]]; then echo "seed $seed: the bot hardly played ($eaten plates)"; fail=1; fi
  if ! awk -v t="$time" 'BEGIN { exit !(t >= 1800) }'; then echo "seed $seed: only $time s of game time"; fail=1; fi
done < <(grep '^seed' "$work/summary")
exit $fail
