#!/usr/bin/env bash
# bench_boards on a PostgreSQL of its own (a fresh cluster in the build folder, a socket there,
# removed at the end), after the same on SQLite.
#   bench/boards_postgres.sh [BUILD_DIR [ENTRIES]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
entries=${2:-1000000}
dir=$(realpath "$build")/bench/pg
trap 'tests/server/pg_cluster.sh stop "$dir"' EXIT
tests/server/pg_cluster.sh start "$dir"
"$build/bench/bench_boards" "$entries"
"$build/bench/bench_boards" "$entries" "postgresql:///postgres?host=$dir&port=5432&user=sushi"
