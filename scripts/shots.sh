#!/usr/bin/env bash
# The screenshots of every game screen the self-driven player passes, into out/shots/: start screen, the
# three tutorial steps, a combo pop-up, the revival offer (made reachable for this run by
# --revival-limits 0:0), the game-over screen and the settings dialog; then, from a second run in the cash
# edition against a reference server of its own (free loopback port, fresh database in out/cash/), the
# first-game red envelope (09_first_envelope) and the online red-envelope popup (10_red_envelope), copied
# into out/shots/ as well.
# usage: scripts/shots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scripts/autoplay.sh "$build_dir" out --autoplay-games 1 --autoplay-careless-after 14 --revival-limits 0:0

rm -rf out/cash
mkdir -p out/cash
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build_dir/bin/honeycomb-server" --host 127.0.0.1 --port "$port" --db out/cash/server.db >out/cash/server.log 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
scripts/autoplay.sh "$build_dir" out/cash --edition cash --server "http://127.0.0.1:$port/api" \
  --time-host "http://127.0.0.1:$port/" --autoplay-games 1 --autoplay-careless-after 14
cp out/cash/shots/09_first_envelope.png out/cash/shots/10_red_envelope.png out/shots/
echo "shots: the cash edition's red envelopes copied into out/shots/"
