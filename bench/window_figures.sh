#!/usr/bin/env bash
# Window figures side by side in one run: resident memory and CPU of the game's window against a
# minimal SDL2 window presenting one full-screen texture at the same size and rate, and the
# game's time from start to its first frame with content.
# Usage: bench/window_figures.sh BUILD_DIR   (needs a display; e.g. under xvfb-run -a)
# GAME=path/to/sushi-counter measures another build of the game against the same baseline.
set -euo pipefail
build=${1:-build/test}
game=${GAME:-$build/sushi-counter}
baseline=$build/bench/bench_window_baseline
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
hz=$(getconf CLK_TCK)

# Prints "RSS_KiB CPU_percent" of a process: RSS at 8 s, CPU over seconds 3 to 8.
sample() {
    local pid=$1
    sleep 3
    local t0; t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 5
    local t1; t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    local rss; rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    echo "$rss $(( (t1 - t0) * 100 / hz / 5 ))"
}

"$baseline" 540 960 10 >/dev/null &
base_pid=$!
read -r base_rss base_cpu < <(sample "$base_pid")
wait "$base_pid" || true

verbose=()
"$game" --help | grep -q -- --verbose && verbose=(--verbose)
"$game" --width 540 --height 960 --autoplay good --pref tutorialDone=1 --data-dir "$data" "${verbose[@]}" \
    --frames 600 >"$data/out.txt" 2>&1 &
game_pid=$!
read -r game_rss game_cpu < <(sample "$game_pid")
wait "$game_pid" || true

echo "minimal SDL2 window: RSS $((base_rss / 1024)) MiB, CPU ${base_cpu}% of a core"
echo "game window:         RSS $((game_rss / 1024)) MiB, CPU ${game_cpu}% of a core"
echo "game over minimal:   RSS +$(((game_rss - base_rss) / 1024)) MiB, CPU ${game_cpu}% vs ${base_cpu}%"
grep -m1 "first frame with content" "$data/out.txt" || echo "(no start-up line)"
