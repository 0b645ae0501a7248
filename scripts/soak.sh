#!/usr/bin/env bash
# Soak: the bots play for N game-hours in the sanitizer build (address and undefined behaviour),
# each bot with each advert and network variant, and the script prints the game-hours played, the
# faults met and the peak memory of every run.
#   scripts/soak.sh [GAME_HOURS] [BOT...]      (default 1 game-hour, bots good greedy monkey)
# GAME_HOURS is the total; it is shared out evenly between the runs. JOBS runs go at once (4).
set -euo pipefail
cd "$(dirname "$0")/.."
hours="${1:-1}"
[[ "$hours" =~ ^[0-9]+([.][0-9]+)?$ ]] && awk "BEGIN{exit !($hours > 0)}" ||
  { echo "game-hours must be a positive number, not '$hours'" >&2; exit 2; }
shift || true
bots=("$@")
[[ ${#bots[@]} -eq 0 ]] && bots=(good greedy monkey)
variants=("" "--ads close" "--ads fail" "--offline")

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"${BUILD_JOBS:-8}" --target sushi-counter >/dev/null
game=build/sanitize/sushi-counter
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=$(( ${#bots[@]} * ${#variants[@]} ))
frames=$(awk "BEGIN{printf \"%d\", $hours * 3600 * 60 / $runs}")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {  # index bot variant
  local i=$1 bot=$2 variant=$3
  local start=$SECONDS
  /usr/bin/time -f "%M" -o "$work/$i.mem" "$game" --headless --frames "$frames" --seed "$((1000 + i))" \
    --data-dir "$work/data$i" --pref tutorialDone=1 --autoplay "$bot" $variant \
    >/dev/null 2>"$work/$i.log" && echo 0 >"$work/$i.rc" || echo $? >"$work/$i.rc"
  echo $((SECONDS - start)) >"$work/$i.secs"
}

i=0
jobs_running=0
for bot in "${bots[@]}"; do
  for variant in "${variants[@]}"; do
    run_one $i "$bot" "$variant" &
    echo "$bot ${variant:-(plain)}" >"$work/$i.name"
    i=$((i + 1))
    jobs_running=$((jobs_running + 1))
    if (( jobs_running >= ${JOBS:-4} )); then wait -n; jobs_running=$((jobs_running - 1)); fi
  done
done
wait

faults=0
printf "%-24s %10s %8s %10s %8s\n" run game-hours faults peak-MiB seconds
for ((j = 0; j < i; j++)); do
  rc=$(cat "$work/$j.rc")
  f=$(grep -c -E "runtime error|AddressSanitizer|LeakSanitizer|Segmentation" "$work/$j.log" || true)
  [[ "$rc" != 0 ]] && f=$((f + 1))
  faults=$((faults + f))
  mem=$(awk '{printf "%.1f", $1 / 1024}' "$work/$j.mem")
  printf "%-24s %10.2f %8d %10s %8s\n" "$(cat "$work/$j.name")" "$(awk "BEGIN{print $frames / 216000}")" "$f" \
    "$mem" "$(cat "$work/$j.secs")"
  if (( f > 0 )); then echo "--- $(cat "$work/$j.name") (exit $rc):"; grep -m 20 -E "error|Sanitizer|#[0-9]" "$work/$j.log" || tail -n 20 "$work/$j.log"; fi
done
echo "total: $(awk "BEGIN{print $frames * $i / 216000}") game-hours, $faults faults"
exit $(( faults > 0 ))
