#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests of the PostgreSQL engine.
#   pg-test-cluster.sh start DIR   makes a cluster in a new temporary folder, starts it on a
#                                  Unix socket of its own, and writes DIR/conninfo
#   pg-test-cluster.sh stop DIR    stops it and removes the folder and DIR
# Run as root, the cluster runs as the postgres user, in a folder that user owns.
set -euo pipefail
what=${1:-}
dir=${2:-}
[ -n "$what" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

bindir() {
  local b
  if command -v pg_config >/dev/null && b=$(pg_config --bindir) && [ -x "$b/initdb" ]; then
    echo "$b"; return
  fi
  for b in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$b/initdb" ] && { echo "$b"; return; }
  done
  echo "no PostgreSQL server binaries (initdb, pg_ctl) found: install postgresql (scripts/install-deps.sh)" >&2
  exit 1
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$what" in
  start)
    bin=$(bindir)
    [ -f "$dir/folder" ] && "$0" stop "$dir" || true
    mkdir -p "$dir"
    folder=$(mktemp -d /tmp/quillory-pg-XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$folder"
    echo "$folder" > "$dir/folder"
    as_owner "$bin/initdb" -D "$folder/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
      { cat "$folder/initdb.log" >&2; exit 1; }
    # The socket is in the cluster's own folder, so any port number is free there.
    as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -o \
      "-k $folder -p 5432 -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null || { cat "$folder/server.log" >&2; exit 1; }
    echo "host=$folder port=5432 user=postgres dbname=postgres" > "$dir/conninfo"
    ;;
  stop)
    [ -f "$dir/folder" ] || exit 0
    folder=$(cat "$dir/folder")
    bin=$(bindir)
    as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$folder" "$dir"
    ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
