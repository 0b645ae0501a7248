#!/usr/bin/env bash
# Window figures side by side in one run: resident memory and CPU of the game's window against a
# minimal SDL2 window presenting one full-screen texture at the same size and rate, and the
# game's time from start to its first frame with content.
# The minimal window runs twice: with SDL's default renderer, and with the software renderer
# presenting without OpenGL, the game's own path where OpenGL would be drawn on the CPU. The game
# is compared with the one that draws as it does.
# Usage: bench/window_figures.sh BUILD_DIR   (needs a display; e.g. under xvfb-run -a)
# GAME=path/to/sushi-counter measures another build of the game against the same baselines.
set -euo pipefail
build=${1:-build/test}
game=${GAME:-$build/sushi-counter}
baseline=$build/bench/bench_window_baseline
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
hz=$(getconf CLK_TCK)

# Prints "RSS_KiB anonymous_KiB CPU_percent" of a process: RSS at 8 s, CPU over seconds 3 to 8.
sample() {
    local pid=$1
    sleep 3
    local t0; t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 5
    local t1; t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    local rss; rss=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup")
    local anon; anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup")
    echo "$rss $anon $(awk -v d=$((t1 - t0)) -v hz="$hz" 'BEGIN { printf "%.1f", d * 100 / hz / 5 }')"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
line() {  # label RSS_KiB anonymous_KiB CPU
    printf '%-46s RSS %5s MiB (anonymous %5s, files and shared %5s), CPU %s%% of a core\n' "$1" "$(mib "$2")" \
        "$(mib "$3")" "$(mib $(($2 - $3)))" "$4"
}

# One baseline run: "RSS_KiB anonymous_KiB CPU renderer".
run_baseline() {
    "$baseline" 540 960 10 "$1" >"$data/base_$1.txt" &
    local pid=$!
    local figures; figures=$(sample "$pid")
    wait "$pid" || true
    echo "$figures $(awk '/^renderer/ {print $2; exit}' "$data/base_$1.txt")"
}
read -r def_rss def_anon def_cpu def_name < <(run_baseline default)
read -r sw_rss sw_anon sw_cpu sw_name < <(run_baseline software)

verbose=()
"$game" --help | grep -q -- --verbose && verbose=(--verbose)
"$game" --width 540 --height 960 --autoplay good --pref tutorialDone=1 --data-dir "$data" "${verbose[@]}" \
    --frames 600 >"$data/out.txt" 2>&1 &
game_pid=$!
read -r game_rss game_anon game_cpu < <(sample "$game_pid")
wait "$game_pid" || true

# The game logs when it draws with the software renderer; else it took SDL's default one.
if grep -q "drawing with the software renderer" "$data/out.txt"; then
    game_path=software same_rss=$sw_rss same_cpu=$sw_cpu same_label="software renderer"
else
    game_path="SDL's default" same_rss=$def_rss same_cpu=$def_cpu same_label="default renderer"
fi
line "minimal SDL2 window, default renderer ($def_name):" "$def_rss" "$def_anon" "$def_cpu"
line "minimal SDL2 window, software renderer ($sw_name):" "$sw_rss" "$sw_anon" "$sw_cpu"
line "game window ($game_path renderer):" "$game_rss" "$game_anon" "$game_cpu"
echo "game over minimal, $same_label (same path): RSS +$(mib $((game_rss - same_rss))) MiB," \
    "CPU ${game_cpu}% vs ${same_cpu}% ($(awk -v g="$game_cpu" -v m="$same_cpu" 'BEGIN { if (m > 0) printf "%.2fx", g / m; else print "n/a" }'))"
grep -m1 "first frame with content" "$data/out.txt" || echo "(no start-up line)"
