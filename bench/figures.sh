#!/usr/bin/env bash
# The README's speed and memory figures in one run, side by side: the software frame over a
# whole game (bench_render) with 1, 2 and the default number of draw threads, the headless bot's
# game time per wall time with and without a trace, the time to verify a game, and the window's
# memory and CPU against the minimal window (when a display or xvfb-run is at hand).
#   bench/figures.sh [BUILD_DIR]
# CORES (default 2-5) are the cores the default runs are pinned to; the 1- and 2-thread runs use
# the first two of them, as a 2-core machine would. RUNS (default 5) headless runs are timed each.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
cores=${CORES:-2-5}
first=${cores%%[-,]*}
two="$first-$((first + 1))"
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), cores $cores (2-core runs on $two)"

for threads in default 2 1; do
  pin=$cores
  [[ $threads == default ]] || pin=$two
  echo "== bench_render, draw threads: $threads (taskset -c $pin)"
  if [[ $threads == default ]]; then
    taskset -c "$pin" "$build/bench/bench_render" 2>&1 | grep -v '^\['
  else
    SUSHI_DRAW_THREADS=$threads taskset -c "$pin" "$build/bench/bench_render" 2>&1 | grep -v '^\['
  fi
done

# Wall seconds of one headless run of the good bot, ten minutes of game time.
headless() {
  local dir; dir=$(mktemp -d -p "$tmp")
  local t0 t1
  t0=$(date +%s%N)
  taskset -c "$first" "$build/sushi-counter" --headless --frames 36000 --seed 7 --autoplay good \
    --data-dir "$dir" "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  rm -rf "$dir"
  echo $(( (t1 - t0) / 1000 ))
}
# "best median" of RUNS runs, in microseconds.
best_median() {
  local times=()
  for ((i = 0; i < runs; i++)); do times+=("$(headless "$@")"); done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[1], a[int((NR + 1) / 2)] }'
}
report() {  # label best_us median_us
  awk -v l="$1" -v b="$2" -v m="$3" 'BEGIN {
    printf "%-9s best %.3f s (%.0fx game time), median %.3f s (%.0fx)\n", l, b / 1e6, 600e6 / b, m / 1e6, 600e6 / m }'
}
echo "== headless, good bot, 36000 frames (600 s of game), seed 7, taskset -c $first, $runs runs each"
read -r b m < <(best_median)
report untraced "$b" "$m"
read -r b m < <(best_median --trace "$tmp/trace.txt")
report traced "$b" "$m"

echo "== bench_verify 3 3 (taskset -c $first)"
taskset -c "$first" "$build/bench/bench_verify" 3 3 2>&1 | grep -v '^\['

window() {
  if [[ -n "${DISPLAY:-}" ]]; then
    taskset -c "$two" bench/window_figures.sh "$build"
  elif command -v xvfb-run >/dev/null; then
    taskset -c "$two" xvfb-run -a bench/window_figures.sh "$build"
  else
    echo "(no display and no xvfb-run: window figures skipped)"
  fi
}
for threads in default 2 1; do
  echo "== window, 540 x 960, draw threads: $threads (taskset -c $two)"
  if [[ $threads == default ]]; then window; else SUSHI_DRAW_THREADS=$threads window; fi 2>&1 | grep -v '^XIO\|after [0-9]* requests'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
