#!/usr/bin/env bash
# Runs the browser smoke test on a built page. Usage: scripts/web/smoke.sh PAGE_DIR OUT_DIR [SECONDS]
# puppeteer-core is installed into the web cache (not the clone, not the home folder). The test
# serves the page itself, on a free loopback port.
set -euo pipefail
page=$1
out=$2
seconds=${3:-60}
source "$(dirname "$0")/env.sh"
tools="$SUSHI_WEB_CACHE/node-tools"
if [[ ! -d "$tools/node_modules/puppeteer-core" ]]; then
  mkdir -p "$tools"
  # Chromium is Debian's; puppeteer-core never downloads a browser of its own.
  (cd "$tools" && npm install --silent --no-audit --no-fund --cache "$tools/.npm" puppeteer-core@24 >/dev/null)
fi
# Chromium's profile and caches go to a fresh folder of the test's own, not the home folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
# A new machine's first font lookups build fontconfig's cache; done here, untimed, not in the page.
fc-cache >/dev/null 2>&1 || true
# An ES module finds its packages beside itself only, so it runs from a copy in the tools folder.
cp "$SUSHI_WEB_SCRIPTS/smoke.mjs" "$tools/smoke.mjs"
node "$tools/smoke.mjs" "$page" "$SUSHI_WEB_SCRIPTS/serve.py" "$out" "$seconds"
