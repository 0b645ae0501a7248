#!/usr/bin/env bash
# Soak: the bots play for N game-hours in the sanitizer build (address and undefined behaviour),
# each bot with each advert and network variant, and the script prints the game-hours played, the
# faults met and the peak memory of every run. A run that exits non-zero, reports a sanitizer
# error or loads no scene for STUCK_MINUTES game-minutes (30: the bots never stay that long)
# counts as a fault.
# Then growth, in the optimised build of build/test (the sanitizers hold freed memory back, so their peak
# says nothing about growth): each bot plays 1 game-hour and GROWTH_HOURS game-hours (40; 0 skips
# it); the growth between the two peaks is a fault past GROWTH_LIMIT_MIB (2), and so is CPU time
# per game-hour (user + system) that rises by more than CPU_GROWTH_LIMIT_PCT (25) per cent.
# The exit status is 0 only when no run failed and nothing grew past its limit.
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

growth_hours="${GROWTH_HOURS:-40}"
[[ "$growth_hours" =~ ^[0-9]+$ ]] || { echo "GROWTH_HOURS must be a whole number, not '$growth_hours'" >&2; exit 2; }
if (( growth_hours > 0 )); then
  # RelWithDebInfo, the build the tests use.
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/test -j"${BUILD_JOBS:-8}" --target sushi-counter >/dev/null
fi

runs=$(( ${#bots[@]} * ${#variants[@]} ))
frames=$(awk "BEGIN{printf \"%d\", $hours * 3600 * 60 / $runs}")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {  # name seed bot variant [binary frames]
  local i=$1 seed=$2 bot=$3 variant=$4 bin=${5:-$game} n=${6:-$frames}
  local start=$SECONDS
  # Peak KiB, then CPU seconds; /usr/bin/time puts a line of its own before them when the run fails.
  /usr/bin/time -f "%M %U %S" -o "$work/$i.mem" "$bin" --headless --frames "$n" --seed "$seed" \
    --data-dir "$work/data$i" --pref tutorialDone=1 --autoplay "$bot" $variant \
    >/dev/null 2>"$work/$i.log" && echo 0 >"$work/$i.rc" || echo $? >"$work/$i.rc"
  tail -n 1 "$work/$i.mem" >"$work/$i.usage"
  echo $((SECONDS - start)) >"$work/$i.secs"
}

i=0
jobs_running=0
for bot in "${bots[@]}"; do
  for variant in "${variants[@]}"; do
    run_one $i $((1000 + i)) "$bot" "$variant" &
    echo "$bot ${variant:-(plain)}" >"$work/$i.name"
    i=$((i + 1))
    jobs_running=$((jobs_running + 1))
    if (( jobs_running >= ${JOBS:-4} )); then wait -n; jobs_running=$((jobs_running - 1)); fi
  done
done
wait

stuck_frames=$(( ${STUCK_MINUTES:-30} * 60 * 60 ))
faults=0
printf "%-24s %10s %8s %10s %8s\n" run game-hours faults peak-MiB seconds
for ((j = 0; j < i; j++)); do
  rc=$(cat "$work/$j.rc")
  f=$(grep -c -E "runtime error|AddressSanitizer|LeakSanitizer|Segmentation" "$work/$j.log" || true)
  [[ "$rc" != 0 ]] && f=$((f + 1))
  # Log lines start with the frame: the last scene load says whether the round still goes round.
  last=$(grep -E "^\[[0-9]+ info\] scene '.*' loaded" "$work/$j.log" | tail -n 1 | sed -E 's/^\[([0-9]+).*/\1/')
  stuck=0
  (( frames - ${last:-0} > stuck_frames )) && { stuck=1; f=$((f + 1)); }
  faults=$((faults + f))
  mem=$(awk '{printf "%.1f", $1 / 1024}' "$work/$j.usage")
  printf "%-24s %10.2f %8d %10s %8s\n" "$(cat "$work/$j.name")" "$(awk "BEGIN{print $frames / 216000}")" "$f" \
    "$mem" "$(cat "$work/$j.secs")"
  (( stuck )) && echo "--- $(cat "$work/$j.name"): no scene loaded after frame ${last:-0} of $frames"
  if (( f > stuck )); then echo "--- $(cat "$work/$j.name") (exit $rc):"; grep -m 20 -E "error|Sanitizer|#[0-9]" "$work/$j.log" || tail -n 20 "$work/$j.log"; fi
done
echo "total: $(awk "BEGIN{print $frames * $i / 216000}") game-hours, $faults faults"

if (( growth_hours > 0 )); then
  # The same bot and seed for 1 game-hour and for GROWTH_HOURS, optimised; and for one game-second,
  # whose CPU time (the start: assets, the first scenes) is taken off both before sharing it out.
  optimised=build/test/sushi-counter
  k=0
  jobs_running=0
  for bot in "${bots[@]}"; do
    for h in 1 "$growth_hours" 0; do
      n=$((h * 216000)); (( h == 0 )) && n=60
      run_one "g$k" $((2000 + k / 3)) "$bot" "" "$optimised" "$n" &
      k=$((k + 1))
      jobs_running=$((jobs_running + 1))
      if (( jobs_running >= ${JOBS:-4} )); then wait -n; jobs_running=$((jobs_running - 1)); fi
    done
  done
  wait
  limit="${GROWTH_LIMIT_MIB:-2}"
  cpu_limit="${CPU_GROWTH_LIMIT_PCT:-25}"
  printf "%-24s %10s %10s %10s %12s %12s %10s\n" "growth (optimised)" "1h-MiB" "${growth_hours}h-MiB" growth-MiB \
    "1h-cpu-s/h" "${growth_hours}h-cpu-s/h" cpu-growth
  k=0
  for bot in "${bots[@]}"; do
    read -r a ua sa <"$work/g$k.usage"; read -r b ub sb <"$work/g$((k + 1)).usage"
    read -r _ u0 s0 <"$work/g$((k + 2)).usage"
    why=""
    [[ "$(cat "$work/g$k.rc")$(cat "$work/g$((k + 1)).rc")$(cat "$work/g$((k + 2)).rc")" != 000 ]] && why="  a run failed"
    # Numbers only from here: a failed run's figures are whatever time wrote.
    [[ "$a$b$ua$sa$ub$sb$u0$s0" =~ ^[0-9.]+$ ]] || { why="  a run failed"; a=0 b=0 ua=0 sa=0 ub=0 sb=0 u0=0 s0=0; }
    growth=$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%.2f", (b - a) / 1024}')
    cpu1=$(awk -v u="$ua" -v s="$sa" -v u0="$u0" -v s0="$s0" 'BEGIN{printf "%.2f", u + s - u0 - s0}')
    cpun=$(awk -v u="$ub" -v s="$sb" -v u0="$u0" -v s0="$s0" -v h="$growth_hours" \
      'BEGIN{printf "%.2f", (u + s - u0 - s0) / h}')
    cpug=$(awk -v x="$cpu1" -v y="$cpun" 'BEGIN{printf "%.1f", (x > 0) ? (y - x) * 100 / x : 0}')
    awk -v g="$growth" -v l="$limit" 'BEGIN{exit !(g > l)}' && why="$why  memory grew over ${limit} MiB"
    awk -v g="$cpug" -v l="$cpu_limit" 'BEGIN{exit !(g > l)}' && why="$why  CPU per game-hour rose over ${cpu_limit}%"
    [[ -n "$why" ]] && faults=$((faults + 1))
    printf "%-24s %10.1f %10.1f %10s %12s %12s %9s%%%s\n" "$bot" "$(awk -v a="$a" 'BEGIN{print a / 1024}')" \
      "$(awk -v b="$b" 'BEGIN{print b / 1024}')" "$growth" "$cpu1" "$cpun" "$cpug" "$why"
    k=$((k + 3))
  done
fi
# The verdict on its own line, for whoever reads the end of the output rather than the status.
if (( faults > 0 )); then echo "soak: FAILED, $faults fault(s)"; else echo "soak: passed"; fi
exit $(( faults > 0 ))
