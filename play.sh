#!/usr/bin/env bash
# Builds the game (release) and plays it. Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUSHI_BUILD_TESTS=OFF -DSUSHI_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/sushi-counter "$@"
