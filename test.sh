#!/usr/bin/env bash
# Builds everything (tests and benchmarks included) and runs every test.
#   --web  also builds the browser version and plays it in headless Chromium (done anyway when a
#          browser build is already there, in build/web)
set -euo pipefail
cd "$(dirname "$0")"
web=0
[[ "${1:-}" == "--web" ]] && web=1
[[ -f build/web/page/index.html ]] && web=1
scripts/deps.sh test
# A file that differs from .clang-format fails the run (scripts/check-format.sh --fix mends it);
# a warning in our own code fails the build below.
scripts/check-format.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test -j"$(nproc)" --output-on-failure --timeout 600
if [[ $web -eq 1 ]]; then
  page=$(./web.sh --no-serve)
  # The bot plays a minute on a phone-sized page; screenshots and the trace stay in build/web.
  scripts/web/smoke.sh "$page" build/web/smoke 60
  # The page served by sushi-server --web: the bot's game there is proved natively (a few minutes).
  scripts/web/service-check.sh build/test "$page" build/web/service-check 420
fi
