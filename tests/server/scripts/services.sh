#!/bin/sh
# The services the server tests use, in one folder (build/test-services): a private Redis on a free
# loopback port, its address in DIR/redis.url. `start` first stops what an interrupted run left there.
#   services.sh start|stop DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../../scripts"
[ $# -eq 2 ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
case "$1" in
  start)
    "$scripts/redis-local.sh" stop "$2"
    "$scripts/redis-local.sh" start "$2" >/dev/null
    echo "test services in $2: $(cat "$2/redis.url")"
    ;;
  stop) "$scripts/redis-local.sh" stop "$2" ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
