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
  "$bin/honeycomb-server" --host 127.0.0.1 --port 8765 --db "$out_dir/server.db" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec_args=("$bin/honeycomb" --data-dir "$out_dir/data" --host sim --edition "${EDITION:-cash}")
  "${exec_args[@]}"
else
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); running headless instead."
  shot="$out_dir/headless.png"
  "$bin/honeycomb" --headless --seed 1 --fixed-dt 0.0166667 --data-dir "$out_dir/data" --host sim --edition "${EDITION:-cash}" \
    --scene game --input-script scripts/demo-input.txt --screenshot-at "2.0:$shot" --quit-after 2.5
  echo "run: headless screenshot written to $shot"
fi
