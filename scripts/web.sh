#!/usr/bin/env bash
# `make web`: builds the web edition and serves it with the reference game server (300 demo players, as
# `make run` has) at one address: the page at /, the game's API at /api. Prints the address to open.
# HOST=0.0.0.0 serves every network of this machine (a phone on the same network can open it then);
# PORT=N chooses the port (default: a free one).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
out_dir="$PWD/out/web"
mkdir -p "$out_dir"

scripts/web-setup.sh
scripts/web-build.sh "$build_dir"

host=${HOST:-127.0.0.1}
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
# A local player's first withdrawal waits 30 s in review instead of a day (scripts/local-server.json).
"$build_dir/bin/honeycomb-server" --host "$host" --port "$port" --db "$out_dir/server.db" --demo-players 300 \
  --config scripts/local-server.json --web-root "$build_dir/web" >"$out_dir/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 100); do
  grep -q 'serving http' "$out_dir/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$out_dir/server.log" >&2; exit 1; }
  sleep 0.1
done
shown=$host
[ "$host" = 0.0.0.0 ] && shown=$(hostname -I 2>/dev/null | awk '{print $1}')
echo "web: open http://${shown:-127.0.0.1}:$port/?edition=cash&host=sim  (data out/web/server.db, requests in out/web/server.log; Ctrl-C stops)"
wait "$server_pid"
