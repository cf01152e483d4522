#!/usr/bin/env bash
# Runs the game: in a window when there is a display, otherwise headless with screenshots.
# Starts the local reference game server first (when it has been built) on a free loopback port with its
# data in out/server.db and its request lines in out/server.log, and points the game at it, so the run
# never talks to another checkout's server.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bin="$build_dir/bin"
out_dir="$PWD/out"
mkdir -p "$out_dir"

server_args=()
server_pid=
if [ -x "$bin/honeycomb-server" ]; then
  # A new database gets 300 demo players, so the leaderboards are full from the first opening.
  # A local player's first withdrawal waits 30 s in review instead of a day (scripts/local-server.json).
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$bin/honeycomb-server" --host 127.0.0.1 --port "$port" --db "$out_dir/server.db" --demo-players 300 \
    --config scripts/local-server.json >"$out_dir/server.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  server_args=(--server "http://127.0.0.1:$port/api" --time-host "http://127.0.0.1:$port/")
  echo "run: game server on http://127.0.0.1:$port/api (data out/server.db, requests in out/server.log)"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/honeycomb" --data-dir "$out_dir/data" --host sim --edition "${EDITION:-cash}" "${server_args[@]}"
else
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); a self-driven game plays headless instead."
  scripts/autoplay.sh "$build_dir" "$out_dir/run" --edition "${EDITION:-cash}" --autoplay-games 1 \
    --autoplay-careless-after 15 "${server_args[@]}"
fi
