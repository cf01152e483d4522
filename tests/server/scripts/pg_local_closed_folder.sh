#!/bin/sh
# scripts/pg-local.sh starts, answers and stops for a DIR below a folder closed to others (mode 0700, as
# a home folder or a mktemp -d folder is), and its stop leaves neither a server nor its private folder.
# usage: pg_local_closed_folder.sh PG_LOCAL PARENT
set -u
pg_local=$1
closed=$(mktemp -d "$2/closed-XXXXXX")
chmod 0700 "$closed"
dir=$closed/services
home=
cleanup() {
    "$pg_local" stop "$dir" >/dev/null 2>&1
    rm -rf "$closed"
}
trap cleanup EXIT
fail() {
    echo "pg_local_closed_folder: $1" >&2
    exit 1
}
url=$("$pg_local" start "$dir") || fail "start failed below a folder of mode 0700"
home=$(cat "$dir/pg.home") || fail "start wrote no pg.home"
answer=$(PGPASSFILE="$dir/pgpass" psql -X -q -tA "$url" -c "SELECT 6 * 7") || fail "the server does not answer"
[ "$answer" = 42 ] || fail "the server answered '$answer'"
pid=$(head -n 1 "$home/pg/postmaster.pid") || fail "no postmaster.pid in $home/pg"
"$pg_local" stop "$dir" || fail "stop failed"
[ ! -e "$home" ] || fail "stop left $home"
[ ! -e "$dir/pg.home" ] || fail "stop left $dir/pg.home"
# A zombie not yet reaped has no command line: it counts as gone.
grep -q postgres "/proc/$pid/cmdline" 2>/dev/null && fail "stop left the server (pid $pid) running"
echo "pg-local.sh runs below a closed folder and leaves nothing behind"
