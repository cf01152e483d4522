#!/usr/bin/env bash
# The server tests' own services, started before the tests that need them and stopped after them
# (CTest fixture "server_services"). The tests find the addresses in DIR/pg.url (and DIR/redis.url),
# the password in DIR/pgpass.
#
#   services.sh up DIR     stop whatever an earlier run left in DIR, start afresh
#   services.sh down DIR   stop everything started in DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 up|down DIR" >&2; exit 2; }
scripts=$(cd "$(dirname "$0")/../../../scripts" && pwd)
dir=$2

down() {
  status=0
  if [ -d "$dir" ]; then
    "$scripts/pg-local.sh" stop "$dir" || status=1
    if [ -x "$scripts/redis-local.sh" ]; then "$scripts/redis-local.sh" stop "$dir" || status=1; fi
  fi
  return $status
}

case "$1" in
up)
  down || true
  rm -rf "$dir"
  mkdir -p "$dir"
  "$scripts/pg-local.sh" start "$dir"
  if [ -x "$scripts/redis-local.sh" ]; then "$scripts/redis-local.sh" start "$dir"; fi
  ;;
down)
  down
  ;;
*)
  echo "usage: $0 up|down DIR" >&2
  exit 2
  ;;
esac
