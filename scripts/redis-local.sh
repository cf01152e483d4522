#!/usr/bin/env bash
# A private Redis for the leaderboards, in a folder of the caller's: no persistence (the boards are
# rebuilt from the store), loopback only, a free port, never the default one.
#
#   scripts/redis-local.sh start DIR   starts it; prints redis://127.0.0.1:PORT and writes DIR/redis.url
#   scripts/redis-local.sh stop DIR    stops it (nothing is left running); fine when none runs
#
# DIR also holds its pidfile (redis.pid), its log (redis.log) and the port (redis.port).
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
command=$1
dir=$2

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

running_pid() {
  local pid
  [ -f "$dir/redis.pid" ] || return 1
  pid=$(cat "$dir/redis.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  # Only a redis-server: a stale pidfile may name a pid now used by something else.
  grep -q redis-server "/proc/$pid/cmdline" 2>/dev/null || return 1
  echo "$pid"
}

start() {
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if pid=$(running_pid); then
    echo "a Redis runs already in $dir (pid $pid); stop it first" >&2
    exit 1
  fi
  rm -f "$dir/redis.pid" "$dir/redis.url" "$dir/redis.port"
  # A port found free may be taken before Redis binds it: try a few.
  for _ in 1 2 3 4 5; do
    local port
    port=$(free_port)
    : >"$dir/redis.log"
    if ! redis-server --port "$port" --bind 127.0.0.1 --protected-mode yes \
      --save '' --appendonly no --daemonize yes \
      --dir "$dir" --pidfile "$dir/redis.pid" --logfile "$dir/redis.log" \
      --databases 64; then
      continue
    fi
    for _ in $(seq 1 100); do
      if [ "$(redis-cli -h 127.0.0.1 -p "$port" ping 2>/dev/null)" = PONG ]; then
        echo "$port" >"$dir/redis.port"
        echo "redis://127.0.0.1:$port" >"$dir/redis.url"
        echo "redis://127.0.0.1:$port"
        return 0
      fi
      if grep -q "Address already in use" "$dir/redis.log" 2>/dev/null; then break; fi
      sleep 0.05
    done
    if pid=$(running_pid); then kill "$pid" 2>/dev/null || true; fi
  done
  echo "Redis did not start; see $dir/redis.log" >&2
  exit 1
}

stop() {
  [ -d "$dir" ] || return 0
  local pid
  if ! pid=$(running_pid); then
    rm -f "$dir/redis.pid"
    return 0
  fi
  if [ -f "$dir/redis.port" ]; then
    redis-cli -h 127.0.0.1 -p "$(cat "$dir/redis.port")" shutdown nosave >/dev/null 2>&1 || true
  fi
  local i
  # A zombie (the daemon's parent may not reap it at once) has no command line: it counts as gone.
  for i in $(seq 1 100); do
    running_pid >/dev/null || break
    if [ "$i" -eq 40 ]; then kill "$pid" 2>/dev/null || true; fi
    sleep 0.05
  done
  if running_pid >/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -f "$dir/redis.pid" "$dir/redis.url" "$dir/redis.port"
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
