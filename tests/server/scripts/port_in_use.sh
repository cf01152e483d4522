#!/bin/sh
# A second server on a port that a first one serves exits non-zero and names the port; the first keeps
# serving. Each server has its own database in a temporary folder; the port is a free one.
# usage: port_in_use.sh SERVER
set -u
server=$1
dir=$(mktemp -d)
first=
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "$1" >&2
    for f in "$dir"/*.log; do [ -f "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }; done
    exit 1
}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --port "$port" --db "$dir/first.db" >"$dir/first.log" 2>&1 &
first=$!
for _ in $(seq 1 100); do
    grep -q "serving" "$dir/first.log" 2>/dev/null && break
    sleep 0.05
done
grep -q "serving http://127.0.0.1:$port/api" "$dir/first.log" || fail "the first server did not start"

"$server" --port "$port" --db "$dir/second.db" >"$dir/second.log" 2>&1
code=$?
[ "$code" -ne 0 ] || fail "the second server exited with 0"
grep -q "127.0.0.1:$port" "$dir/second.log" || fail "the second server's message does not name port $port"
grep -q "serving" "$dir/second.log" && fail "the second server claims to serve"
kill -0 "$first" 2>/dev/null || fail "the first server stopped"
python3 - "$port" <<'PY' || fail "the first server no longer answers"
import sys, urllib.request
urllib.request.urlopen("http://127.0.0.1:%s/" % sys.argv[1], timeout=5).read()
PY
# A database path that cannot be opened names the database, not the port.
"$server" --port "$port" --db "$dir/no/such/folder/x.db" >"$dir/baddb.log" 2>&1 && fail "a bad --db started"
grep -q "database" "$dir/baddb.log" || fail "a bad --db does not name the database"
exit 0
