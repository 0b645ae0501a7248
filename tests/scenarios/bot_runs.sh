#!/usr/bin/env bash
# Whole games played by the bot through the real input path, headless, from the title on.
#   good: the door, three bills (eat again twice, then home) and the door again, with full
#         stacks, a level-up, a tea break and a continue, and the same trace twice for one seed;
#   greedy: eats the fugu, the death screen, home, and the door again, the same trace twice;
#   idle: ten minutes of game time with the hunger bar untouched.
set -euo pipefail
game="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # name pattern file
  if ! grep -q "$2" "$3"; then echo "missing in $1: $2"; fail=1; fi
}

# The scenes a run went through, from its trace: T title, S game, D death screen (each time one
# is uncovered), B a bill.
scenes() {
  jq -r 'if .name == "FadeOutFinished" then
           {"TestConcurrentAnimations": "T", "SampleScene": "S", "GameOver": "D"}[.scene]
         elif .name == "GameOver" and .depth == 0 then "B" else empty end' "$1" | uniq | tr -d '\n'
}

# Nineteen and a half minutes of play at 60 frames a second: three meals, home and in again.
for run in 1 2; do
  "$game" --headless --frames 70000 --seed 2024 --data-dir "$work/good$run" --pref tutorialDone=1 \
          --autoplay good --trace "$work/good$run.jsonl" 2>"$work/good$run.log"
done
for event in StackFull LevelIncremented TeaDrank RewardVideoSeen Resume SushiSwiped; do
  check good "\"name\":\"$event\"" "$work/good1.jsonl"
done
if ! cmp -s "$work/good1.jsonl" "$work/good2.jsonl"; then
  echo "the same seed gave two different traces"; fail=1
fi
path=$(scenes "$work/good1.jsonl")
if [[ "$path" != TSBSBSBTS* ]]; then echo "good: went $path, not title, three bills, title, game"; fail=1; fi

for run in 1 2; do
  "$game" --headless --frames 9000 --seed 31 --data-dir "$work/greedy$run" --pref tutorialDone=1 \
          --autoplay greedy --trace "$work/greedy$run.jsonl" 2>"$work/greedy$run.log"
done
if ! cmp -s "$work/greedy1.jsonl" "$work/greedy2.jsonl"; then
  echo "greedy: the same seed gave two different traces"; fail=1
fi
path=$(scenes "$work/greedy1.jsonl")
if [[ "$path" != TSDTS* ]]; then echo "greedy: went $path, not title, game, death screen, title, game"; fail=1; fi

# Ten minutes of game time without a touch: the bar never starts.
"$game" --headless --frames 36000 --seed 7 --data-dir "$work/idle" --pref tutorialDone=1 --autoplay idle \
        --scene SampleScene \
        --trace "$work/idle.jsonl" 2>"$work/idle.log"
if grep -q '"name":"NormalMode"\|"name":"BarExpired"' "$work/idle.jsonl"; then
  echo "idle: the bar was started"; fail=1
fi
last=$(tail -n 1 "$work/idle.jsonl")
case "$last" in
  *'"bar":5,'*'"barDraining":false'*) ;;
  *) echo "idle: the bar moved: ${last:0:300}"; fail=1 ;;
esac
# A new player: the bot reads the chef's twenty boxes (in Japanese) and does every lesson; the
# next start goes straight to normal play.
"$game" --headless --frames 9000 --seed 5 --data-dir "$work/tut" --pref language=jp --autoplay good \
        --trace "$work/tut1.jsonl" 2>"$work/tut1.log"
boxes=$(grep -c '"name":"DialogPressed"' "$work/tut1.jsonl" || true)
if [[ "$boxes" -ne 20 ]]; then echo "tutorial: $boxes boxes read, not 20"; fail=1; fi
for event in TeaDrank PaffeTapped FlyingSushiMode WoodenTableSpawned; do
  check tutorial "\"name\":\"$event\"" "$work/tut1.jsonl"
done
if ! grep -q "tutorialDone"$'\t'"1" "$work/tut/prefs.txt"; then echo "tutorial: not stored as done"; fail=1; fi
"$game" --headless --frames 600 --seed 5 --data-dir "$work/tut" --autoplay good --trace "$work/tut2.jsonl" \
        2>"$work/tut2.log"
if grep -q '"name":"DialogPressed"' "$work/tut2.jsonl"; then echo "tutorial: shown again"; fail=1; fi
check second-start '"mode":"NormalGameMode"' "$work/tut2.jsonl"

time=$(sed -n 's/.*"time":\([0-9.]*\),.*/\1/p' <<<"$last")
echo "good: $(wc -l < "$work/good1.jsonl") trace lines; idle ended at game time $time"
exit $fail
