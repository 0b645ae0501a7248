#!/usr/bin/env bash
# Runs the browser smoke test on a built page. Usage: scripts/web/smoke.sh PAGE_DIR OUT_DIR [SECONDS]
# puppeteer-core is installed into the web cache (not the clone, not the home folder).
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
serve_out=$(mktemp)
python3 "$SUSHI_WEB_SCRIPTS/serve.py" "$page" 0 >"$serve_out" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$serve_out"' EXIT
for _ in $(seq 50); do [[ -s "$serve_out" ]] && break; sleep 0.1; done
url=$(head -n1 "$serve_out")
# An ES module finds its packages beside itself only, so it runs from a copy in the tools folder.
cp "$SUSHI_WEB_SCRIPTS/smoke.mjs" "$tools/smoke.mjs"
node "$tools/smoke.mjs" "$url" "$out" "$seconds"
