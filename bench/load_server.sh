#!/usr/bin/env bash
# bench_load against a sushi-server of the script's own (a temporary folder, a free loopback
# port): the good bot records REPLAYS games first, for real score reports.
#   bench/load_server.sh [--pg] [--kill] [CLIENTS [SECONDS [REPLAYS]]]
#   --pg    the server keeps its data in a PostgreSQL of its own (a cluster in the build folder)
#   --kill  the server is killed (SIGKILL) halfway and started again on the same port and data:
#           afterwards nothing it acknowledged may be missing
set -euo pipefail
cd "$(dirname "$0")/.."
pg=0
kill=0
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --pg) pg=1 ;;
    --kill) kill=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
clients=${1:-200}
seconds=${2:-10}
games=${3:-64}
build=build/test
tmp=$(mktemp -d)
pgdir=$(realpath "$build")/bench/pg-load
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  [[ $pg -eq 1 ]] && tests/server/pg_cluster.sh stop "$pgdir"
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/replays"
for ((s = 1; s <= games; s++)); do
  "$build/sushi-counter" --headless --autoplay good --seed "$s" --frames 40000 --pref tutorialDone=1 \
    --data-dir "$tmp/device$s" --record-game "$tmp/replays/game$s.replay" >/dev/null 2>&1
  rm -rf "$tmp/device$s"
done
db="sqlite:$tmp/server.sqlite"
if [[ $pg -eq 1 ]]; then
  tests/server/pg_cluster.sh start "$pgdir"
  db="postgresql:///postgres?host=$pgdir&port=5432&user=sushi"
fi
start_server() {
  "$build/sushi-server" --listen "127.0.0.1:${1:-0}" --db "$db" --threads $((clients + 16)) \
    --rate-address 0 --rate-account 0 --rate-signup 0 >"$tmp/server.out" 2>"$tmp/server.err" &
  server=$!
  for _ in $(seq 200); do grep -q listening "$tmp/server.out" 2>/dev/null && return; sleep 0.05; done
  echo "the server did not start: $(cat "$tmp/server.err")" >&2
  exit 1
}
start_server 0
port=$(sed -n 's/.*127.0.0.1:\([0-9]*\).*/\1/p' "$tmp/server.out")
"$build/bench/bench_load" "$port" "$clients" "$seconds" "$tmp/replays" &
load=$!
if [[ $kill -eq 1 ]]; then
  sleep "$(awk -v s="$seconds" 'BEGIN { print s / 2 + 1 }')"
  kill -KILL "$server"
  wait "$server" 2>/dev/null || true
  echo "server killed (SIGKILL) halfway; started again on port $port"
  start_server "$port"
fi
wait "$load"
