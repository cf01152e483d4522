#!/usr/bin/env bash
# Runs the game: in a window when there is a display, otherwise headless with screenshots.
# Starts the local reference game server first (when it has been built) on a free loopback port with its
# data in out/server.db and its request lines in out/server.log, waits until it answers, and points the
# game at it, so the run never talks to another checkout's server. The game keeps its saves and its log
# (honeycomb.log) in out/data. One run at a time uses out/: a second one refuses while the first runs.
# OUT_DIR chooses another folder than out/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bin="$build_dir/bin"
out_dir=${OUT_DIR:-$PWD/out}
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)

# The lock lasts as long as this script (and the programs it starts, which inherit it) runs.
exec 9>>"$out_dir/run.lock"
if ! flock -n 9; then
  echo "run: another run uses $out_dir (pid $(cat "$out_dir/run.pid" 2>/dev/null || echo "?")); stop it first" \
    "(close its window, or Ctrl+C in its terminal), or give this one another folder with OUT_DIR=..." >&2
  exit 1
fi
echo $$ >"$out_dir/run.pid"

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
  # The operators' console on a loopback port of its own (ADMIN_PORT, or a free one), with an operator
  # made for this run: a reviewer named "run" whose random password is piped in (never on a command
  # line) and printed once below. Each run gives it a new password.
  admin_port=${ADMIN_PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  admin_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  if ! printf '%s\n' "$admin_password" |
    "$bin/honeycomb-server" operator add run --role reviewer --db "$out_dir/server.db" >>"$out_dir/server.log" 2>&1; then
    echo "run: the console's operator could not be made; see $out_dir/server.log" >&2
    exit 1
  fi
  "$bin/honeycomb-server" --host 127.0.0.1 --port "$port" --db "$out_dir/server.db" --demo-players 300 \
    --config "$out_dir/server-config.json" --admin-port "$admin_port" >"$out_dir/server.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; rm -f "$out_dir/run.pid"' EXIT
  # The game starts only against a server that answers (filling a new database takes a moment).
  for i in $(seq 1 300); do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run: the game server stopped at its start; $out_dir/server.log says:" >&2
      tail -n 5 "$out_dir/server.log" | tr -d '\000' >&2
      exit 1
    fi
    if grep -aq "serving http://127.0.0.1:$port/" "$out_dir/server.log"; then break; fi
    if [ "$i" -eq 300 ]; then
      echo "run: the game server did not answer in 30 s; see $out_dir/server.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  server_args=(--server "http://127.0.0.1:$port/api" --time-host "http://127.0.0.1:$port/")
  echo "run: game server on http://127.0.0.1:$port/api (data $out_dir/server.db, requests in $out_dir/server.log)"
  echo "run: operators' console on http://127.0.0.1:$admin_port/ (sign in as \"run\", password $admin_password; for this run only)"
else
  trap 'rm -f "$out_dir/run.pid"' EXIT
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: the game keeps its saves and its log (honeycomb.log) in $out_dir/data; close the window to stop"
  "$bin/honeycomb" --data-dir "$out_dir/data" --host sim --edition "${EDITION:-cash}" \
    --sim-wechat-key "$wechat_key" "${server_args[@]}"
else
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); a self-driven game plays headless instead."
  scripts/autoplay.sh "$build_dir" "$out_dir/run" --edition "${EDITION:-cash}" --autoplay-games 1 \
    --autoplay-careless-after 15 --sim-wechat-key "$wechat_key" "${server_args[@]}"
fi
