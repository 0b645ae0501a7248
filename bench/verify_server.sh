#!/usr/bin/env bash
# Games verified per second through sushi-server: the good bot records GAMES games (one seed
# each), a server of its own (a temporary folder, a free loopback port, WORKERS verification
# processes) is sent them all by WORKERS clients at once, and the wall time gives games per second
# and per worker (one worker is one core's worth of work).
#   bench/verify_server.sh [BUILD_DIR [GAMES [WORKERS]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
games=${2:-32}
workers=${3:-1}
tmp=$(mktemp -d)
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
frames=0
for ((s = 1; s <= games; s++)); do
  "$build/sushi-counter" --headless --autoplay good --seed "$s" --frames 40000 --pref tutorialDone=1 \
    --data-dir "$tmp/device$s" --record-game "$tmp/game$s.replay" >/dev/null 2>&1
  f=$(head -1 "$tmp/game$s.replay" | jq .frames)
  frames=$((frames + f))
  jq -Rs '{replay: .}' "$tmp/game$s.replay" >"$tmp/body$s.json"
done
"$build/sushi-server" --listen 127.0.0.1:0 --data-dir "$tmp/server" --verify-workers "$workers" \
  --rate-address 0 --rate-account 0 --rate-signup 0 >"$tmp/server.out" &
server=$!
for _ in $(seq 100); do grep -q listening "$tmp/server.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/.*127.0.0.1:\([0-9]*\).*/\1/p' "$tmp/server.out")
token=$(curl -s -X POST -d '' "http://127.0.0.1:$port/v1/accounts" | jq -r .token)
# One game first, so the workers' start is not counted.
curl -s -o /dev/null -H "Authorization: Bearer $token" -d @"$tmp/body1.json" "http://127.0.0.1:$port/v1/scores"
start=$(date +%s.%N)
seq 2 "$games" | xargs -P "$workers" -I{} curl -s -o /dev/null -w '%{http_code}\n' \
  -H "Authorization: Bearer $token" -d @"$tmp/body{}.json" "http://127.0.0.1:$port/v1/scores" >"$tmp/codes"
end=$(date +%s.%N)
ok=$(grep -c '^200$' "$tmp/codes" || true)
awk -v n=$((games - 1)) -v ok="$ok" -v w="$workers" -v t0="$start" -v t1="$end" -v fr="$frames" -v g="$games" 'BEGIN {
  t = t1 - t0
  printf "%d games (%d verified 200) in %.3f s with %d workers: %.1f games/s, %.1f games/s per worker; %.4f s a game of %.0f frames (%.1f min at 60 fps) per worker\n",
    n, ok, t, w, n / t, n / t / w, t * w / n, fr / g, fr / g / 3600 }'
