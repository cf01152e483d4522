#!/usr/bin/env bash
# Runs the game: in a window when there is a display, otherwise headless with screenshots.
# Starts the local reference game server first when it has been built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bin="$build_dir/bin"
out_dir="$PWD/out"
mkdir -p "$out_dir"

server_pid=
if [ -x "$bin/honeycomb-server" ]; then
  # A local player's first withdrawal waits 30 s in review instead of a day (scripts/local-server.json).
  "$bin/honeycomb-server" --host 127.0.0.1 --port 8765 --db "$out_dir/server.db" \
    --config scripts/local-server.json &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec_args=("$bin/honeycomb" --data-dir "$out_dir/data" --host sim --edition "${EDITION:-cash}")
  "${exec_args[@]}"
else
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); a self-driven game plays headless instead."
  scripts/autoplay.sh "$build_dir" "$out_dir/run" --edition "${EDITION:-cash}" --autoplay-games 1 \
    --autoplay-careless-after 15
fi
