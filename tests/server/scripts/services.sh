#!/bin/sh
# The services the server tests use, in one folder (build/test-services): a private PostgreSQL and a
# private Redis on free loopback ports, their addresses in DIR/pg.url and DIR/redis.url, PostgreSQL's
# password in DIR/pgpass; PostgreSQL's own files in a private folder of the system's temporary folder,
# deleted by `stop`. `start` first stops what an interrupted run left there.
#   services.sh start|stop DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../../scripts"
[ $# -eq 2 ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
case "$1" in
  start)
    "$scripts/redis-local.sh" stop "$2"
    "$scripts/pg-local.sh" stop "$2"
    "$scripts/redis-local.sh" start "$2" >/dev/null
    # A database an earlier run left unusable is made afresh.
    if ! "$scripts/pg-local.sh" start "$2" >/dev/null; then
      "$scripts/pg-local.sh" stop "$2" || true
      "$scripts/pg-local.sh" start "$2" >/dev/null
    fi
    echo "test services in $2: $(cat "$2/pg.url") $(cat "$2/redis.url")"
    ;;
  stop)
    status=0
    "$scripts/redis-local.sh" stop "$2" || status=1
    "$scripts/pg-local.sh" stop "$2" || status=1
    exit $status
    ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
