#!/usr/bin/env bash
# A PostgreSQL of the server tests' own: `start DIR` makes a fresh cluster in DIR (initdb) and
# starts it listening only on a socket in DIR, no TCP port at all; `stop DIR` stops it and removes
# DIR (`restart DIR` restarts it, for fault runs). Never the system's cluster. As root, the cluster runs as the postgres user (initdb refuses
# root).
set -euo pipefail
cmd=$1
dir=$2
bin=$(pg_config --bindir 2>/dev/null || true)
[[ -x "$bin/initdb" ]] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop() {
  if [[ -f "$dir/data/postmaster.pid" ]]; then
    owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}
case "$cmd" in
  start)
    stop
    rm -rf "$dir"
    mkdir -p "$dir"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
    owner "$bin/initdb" -D "$dir/data" -A trust -U sushi -E UTF8 --locale=C --no-sync >"$dir/initdb.log"
    owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses= -p 5432 -c fsync=off -c max_connections=300" start >/dev/null
    ;;
  restart)
    owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 restart >/dev/null
    ;;
  stop)
    stop
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|restart|stop DIR" >&2
    exit 2
    ;;
esac
