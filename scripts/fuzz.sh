#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for N minutes each (default 1), in build/fuzz (clang).
# New inputs land in build/fuzz/fuzz/TARGET; a crash leaves crash-* in build/fuzz/crashes. Copy
# every crash into tests/fuzz/corpus/TARGET/ once it is fixed, so the test command keeps it.
#   scripts/fuzz.sh [MINUTES] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-1}"
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || { echo "minutes must be a whole number from 1" >&2; exit 2; }
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(prefs touch_script text_table svg score replay)
command -v clang++ >/dev/null || { echo "fuzz.sh needs clang (apt-get install clang)" >&2; exit 2; }
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUSHI_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSUSHI_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"${JOBS:-8}" --target $(printf 'fuzz_%s ' "${targets[@]}")
mkdir -p build/fuzz/crashes
status=0
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/fuzz/$t"
  echo "== $t for $minutes minute(s)"
  if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "build/fuzz/tests/fuzz/fuzz_$t" \
       -max_total_time=$((minutes * 60)) -max_len=262144 -artifact_prefix="build/fuzz/crashes/$t-" \
       -print_final_stats=1 "build/fuzz/fuzz/$t" "tests/fuzz/corpus/$t" 2>"build/fuzz/$t.log"; then
    echo "$t: found a fault, see build/fuzz/$t.log and build/fuzz/crashes/"; status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build/fuzz/$t.log" || true
done
exit $status
