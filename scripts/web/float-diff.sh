#!/usr/bin/env bash
# How often the desktop's C library (glibc) and the browser's (emscripten's musl) give different
# bits for the float functions the game and Box2D call: a million inputs each, in [-40, 40)
# ([-20, 20) for exp). Prints one line a function: "sinf 12313 of 1000000 differ".
# Usage: scripts/web/float-diff.sh
set -euo pipefail
source "$(dirname "$0")/env.sh"
sushi_web_emenv
src="$(cd "$(dirname "$0")/../.." && pwd)/tools/float-diff/float-diff.cpp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/native" "$src"
emcc -O2 -sSINGLE_FILE=1 -o "$work/web.js" "$src" 2>/dev/null
"$work/native" >"$work/native.txt"
node "$work/web.js" >"$work/web.txt"
paste -d' ' "$work/native.txt" "$work/web.txt" |
  awk '{ n[$1]++; if ($2 != $4) d[$1]++ } END { for (f in n) printf "%s %d of %d differ\n", f, d[f], n[f] }' | sort
