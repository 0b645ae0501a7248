#!/usr/bin/env bash
# The page against its own service, and the browser's game proved natively twice: by the service
# (sushi-server --web, which replays it), then by sushi-counter --verify on the replay it sent.
# Usage: scripts/web/service-check.sh BUILD_DIR PAGE_DIR OUT_DIR [SECONDS]
#   BUILD_DIR holds the native sushi-server and sushi-counter, built from the page's commit.
set -euo pipefail
build=$1
page=$2
out=$3
seconds=${4:-420}
source "$(dirname "$0")/env.sh"
tools="$SUSHI_WEB_CACHE/node-tools"
[[ -d "$tools/node_modules/puppeteer-core" ]] || { echo "puppeteer-core is missing (scripts/web/smoke.sh installs it)" >&2; exit 2; }
# An ES module finds its packages beside itself only, so it runs from a copy in the tools folder.
cp "$SUSHI_WEB_SCRIPTS/service-check.mjs" "$tools/service-check.mjs"
node "$tools/service-check.mjs" "$build/sushi-server" "$page" "$out" "$seconds"
verdict=$("$build/sushi-counter" --verify "$out/browser-game.replay") || { echo "FAIL: sushi-counter --verify: $verdict"; exit 1; }
echo "ok: sushi-counter --verify on the browser's replay: $verdict"
