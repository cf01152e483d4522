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

# The simulated WeChat signs its logins with a key only this run's server knows, so that a game whose
# WeChat is bound to an earlier player can prove it and continue as that player. The server's
# configuration is scripts/local-server.json with that key added.
wechat_key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
(umask 077 && python3 - scripts/local-server.json "$wechat_key" >"$out_dir/server-config.json" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["wechatProofKey"] = sys.argv[2]
print(json.dumps(config))
PY
)
chmod 600 "$out_dir/server-config.json"

server_args=()
server_pid=
if [ -x "$bin/honeycomb-server" ]; then
  # A new database gets 300 demo players, so the leaderboards are full from the first opening.
  # A local player's first withdrawal waits 30 s in review instead of a day (scripts/local-server.json).
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$bin/honeycomb-server" --host 127.0.0.1 --port "$port" --db "$out_dir/server.db" --demo-players 300 \
    --config "$out_dir/server-config.json" >"$out_dir/server.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  server_args=(--server "http://127.0.0.1:$port/api" --time-host "http://127.0.0.1:$port/")
  echo "run: game server on http://127.0.0.1:$port/api (data out/server.db, requests in out/server.log)"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/honeycomb" --data-dir "$out_dir/data" --host sim --edition "${EDITION:-cash}" \
    --sim-wechat-key "$wechat_key" "${server_args[@]}"
else
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); a self-driven game plays headless instead."
  scripts/autoplay.sh "$build_dir" "$out_dir/run" --edition "${EDITION:-cash}" --autoplay-games 1 \
    --autoplay-careless-after 15 --sim-wechat-key "$wechat_key" "${server_args[@]}"
fi
