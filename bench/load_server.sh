#!/usr/bin/env bash
# bench_load against a sushi-server of the script's own (a temporary folder, a free loopback
# port): the good bot records REPLAYS games first, for real score reports.
#   bench/load_server.sh [--pg] [--two] [--kill] [--restart-db] [CLIENTS [SECONDS [REPLAYS]]]
#   --pg          the server keeps its data in a PostgreSQL of its own (a cluster in the build folder)
#   --two         two servers on the one database, the clients spread over both
#   --kill        halfway, a server is killed (SIGKILL): with --two the second, for good (its
#                 clients go on with the first); else the only one, started again on its port
#   --restart-db  with --pg: PostgreSQL is restarted halfway
# Afterwards nothing a server acknowledged may be missing.
set -euo pipefail
cd "$(dirname "$0")/.."
pg=0
kill=0
two=0
restartdb=0
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --pg) pg=1 ;;
    --kill) kill=1 ;;
    --two) two=1 ;;
    --restart-db) restartdb=1 ;;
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
second=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  [[ -n "$second" ]] && kill "$second" 2>/dev/null && wait "$second" 2>/dev/null || true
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
# Starts a server on port $1 (0: any), writing to $tmp/$2.out; sets $started to its pid.
start_server() {
  : >"$tmp/$2.out"
  "$build/sushi-server" --listen "127.0.0.1:$1" --db "$db" --threads $((clients + 16)) \
    --rate-address 0 --rate-account 0 --rate-signup 0 >"$tmp/$2.out" 2>"$tmp/$2.err" &
  started=$!
  for _ in $(seq 200); do grep -q listening "$tmp/$2.out" 2>/dev/null && return; sleep 0.05; done
  echo "the server did not start: $(cat "$tmp/$2.err")" >&2
  exit 1
}
port_of() { sed -n 's/.*127.0.0.1:\([0-9]*\).*/\1/p' "$tmp/$1.out"; }
start_server 0 first
server=$started
ports=$(port_of first)
if [[ $two -eq 1 ]]; then
  start_server 0 second
  second=$started
  ports="$ports,$(port_of second)"
fi
"$build/bench/bench_load" "$ports" "$clients" "$seconds" "$tmp/replays" &
load=$!
if [[ $kill -eq 1 || $restartdb -eq 1 ]]; then
  sleep "$(awk -v s="$seconds" 'BEGIN { print s / 2 + 1 }')"
fi
if [[ $restartdb -eq 1 ]]; then
  echo "PostgreSQL restarted halfway"
  tests/server/pg_cluster.sh restart "$pgdir"
fi
if [[ $kill -eq 1 && $two -eq 1 ]]; then
  kill -KILL "$second"
  wait "$second" 2>/dev/null || true
  second=
  echo "the second server killed (SIGKILL) halfway; the first goes on"
elif [[ $kill -eq 1 ]]; then
  port=$(port_of first)
  kill -KILL "$server"
  wait "$server" 2>/dev/null || true
  echo "the server killed (SIGKILL) halfway; started again on port $port"
  start_server "$port" first
  server=$started
fi
wait "$load"
