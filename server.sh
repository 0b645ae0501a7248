#!/usr/bin/env bash
# Builds the online service (release) and starts it. Extra arguments go to it (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUSHI_BUILD_TESTS=OFF -DSUSHI_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target sushi-server
exec build/release/sushi-server "$@"
