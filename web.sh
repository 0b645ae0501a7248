#!/usr/bin/env bash
# Builds the game for a web browser and serves it on this machine.
# Usage: ./web.sh [--no-serve] [--port N]
#   --no-serve  only build; prints the folder that holds index.html
# The libraries are built once from Debian's sources into a cache outside the clone
# (/var/cache/sushi-counter-web, or $SUSHI_WEB_CACHE); the game builds incrementally in build/web.
set -euo pipefail
cd "$(dirname "$0")"
serve=1
port=8080
while [[ $# -gt 0 ]]; do
  case "$1" in
    --no-serve) serve=0 ;;
    --port) port=$2; shift ;;
    *) echo "unknown option $1 (see the top of web.sh)" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh play
scripts/deps.sh web
prefix=$(scripts/web/build-deps.sh)
source scripts/web/env.sh
sushi_web_emenv

# The sound and icon tools run at build time, so it is built for this machine, not for the browser.
# (GCC 12 at -O2 warns falsely about std::string copies there, so warnings do not fail this one.)
cmake -S . -B build/web-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUSHI_BUILD_TESTS=OFF \
  -DSUSHI_BUILD_BENCH=OFF -DSUSHI_WERROR=OFF >/dev/null
cmake --build build/web-host -j"${SUSHI_WEB_JOBS:-8}" --target sushi-synth sushi-icon >&2

# A new set of libraries is a new prefix: what the last configure found there is forgotten.
if [[ -f build/web/CMakeCache.txt ]] && ! grep -qxF "SUSHI_WEB_PREFIX:UNINITIALIZED=$prefix" build/web/CMakeCache.txt; then
  rm -f build/web/CMakeCache.txt
fi
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUSHI_WEB_PREFIX="$prefix" \
  -DSUSHI_HOST_SYNTH="$PWD/build/web-host/tools/sushi-synth" -DSUSHI_HOST_ICON="$PWD/build/web-host/tools/sushi-icon" >/dev/null
cmake --build build/web -j"${SUSHI_WEB_JOBS:-8}" >&2

page="$PWD/build/web/page"
if [[ $serve -eq 0 ]]; then
  echo "$page"
  exit 0
fi
exec python3 scripts/web/serve.py "$page" "$port"
