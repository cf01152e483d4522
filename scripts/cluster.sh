#!/usr/bin/env bash
# A local cluster of the reference server, from Debian's packages, everything in one folder and on free
# loopback ports: PostgreSQL (scripts/pg-local.sh), Redis without persistence (scripts/redis-local.sh),
# N honeycomb-server instances sharing both and one payment ledger, and nginx balancing them.
#
#   scripts/cluster.sh start DIR [N] [-- SERVER_FLAGS...]   (N defaults to 3)
#   scripts/cluster.sh restart DIR [-- SERVER_FLAGS...]
#   scripts/cluster.sh stop DIR
#
# start prints nginx's URL (the game's server URL is that URL with /api) and writes it to DIR/cluster.url;
# DIR/instances lists each instance's own URL, one a line. SERVER_FLAGS go to every instance (for
# example --config FILE or --clock-offset SECONDS). HONEYCOMB_SERVER names the server executable (default:
# build/bin/honeycomb-server of this checkout); CLUSTER_NGINX_WORKERS nginx's worker processes (default 4).
# restart stops every instance and starts it again on its port (nginx and the services stay), with the
# SERVER_FLAGS given, else with those it had. stop ends everything start began, also after a start that failed half way, and waits until it is gone.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
server_bin=${HONEYCOMB_SERVER:-$repo/build/bin/honeycomb-server}
nginx_bin=${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}

usage() {
  echo "usage: scripts/cluster.sh start DIR [N] [-- SERVER_FLAGS...] | restart DIR [-- SERVER_FLAGS...] | stop DIR" >&2
  exit 2
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# is_running PID NAME: the process lives and is the program NAME (a pid file can outlive its process and
# its number can be given to another one).
is_running() {
  local pid=$1 name=$2
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$name"
}

# end_process PIDFILE NAME SIGNAL SECONDS: sends SIGNAL, waits up to SECONDS, then SIGKILL; removes the file.
end_process() {
  local file=$1 name=$2 signal=$3 seconds=$4 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file" 2>/dev/null || true)
  if is_running "$pid" "$name"; then
    kill "-$signal" "$pid" 2>/dev/null || true
    for _ in $(seq 1 $((seconds * 10))); do
      is_running "$pid" "$name" || break
      sleep 0.1
    done
    if is_running "$pid" "$name"; then
      echo "cluster: $name ($pid) did not stop in $seconds s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        is_running "$pid" "$name" || break
        sleep 0.1
      done
    fi
  fi
  rm -f "$file"
}

stop_cluster() {
  local dir=$1 failed=0 file
  [ -d "$dir" ] || return 0
  # Front first, so that no request reaches an instance that is stopping; then the instances (they
  # finish their open transactions), then the services they used.
  end_process "$dir/nginx/nginx.pid" nginx TERM 10
  for file in "$dir"/server-*.pid; do
    [ -e "$file" ] && end_process "$file" honeycomb-server TERM 20
  done
  if [ -e "$dir/redis.url" ] || [ -e "$dir/redis.pid" ] || [ -d "$dir/redis" ]; then
    "$repo/scripts/redis-local.sh" stop "$dir" || failed=1
  fi
  if [ -e "$dir/pg.url" ] || [ -e "$dir/pg.home" ]; then
    "$repo/scripts/pg-local.sh" stop "$dir" || failed=1
  fi
  rm -f "$dir/cluster.url" "$dir/instances"
  return "$failed"
}

# start_instance DIR I PORT FLAGS...: instance I on PORT, or on a free port when PORT is empty (a port
# taken between choosing and binding, exit status 4, is chosen again). The store, the boards and the
# ledger are the cluster's; FLAGS are the caller's.
start_instance() {
  local dir=$1 i=$2 fixed=$3
  shift 3
  local log="$dir/server-$i.log" port pid attempt store boards
  store=$(cat "$dir/pg.url") || return 1
  boards=$(cat "$dir/redis.url") || return 1
  for attempt in 1 2 3; do
    port=${fixed:-$(free_port)}
    # The log goes on over restarts: only what this start writes counts.
    local from
    from=$(($(stat -c %s "$log" 2>/dev/null || echo 0) + 1))
    # nginx reaches the instances from 127.0.0.1: its forwarding headers name the clients, and the
    # limit of connections per address does not apply to it (nginx holds each client to its own).
    PGPASSFILE="$dir/pgpass" "$server_bin" --host 127.0.0.1 --port "$port" --store "$store" --boards "$boards" \
      --payment-ledger "$dir/payments.db" --trusted-proxies 127.0.0.1 "$@" </dev/null >>"$log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/server-$i.pid"
    # Ready once the port is bound; filling the boards of a large store can take a while.
    for _ in $(seq 1 600); do
      if tail -c "+$from" "$log" 2>/dev/null | grep -q "serving http://127.0.0.1:$port/"; then
        echo "$port" >"$dir/server-$i.port"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "cluster: instance $i did not start serving in 60 s; see $log" >&2
      return 1
    fi
    local code=0
    wait "$pid" || code=$?
    rm -f "$dir/server-$i.pid"
    if [ "$code" -ne 4 ] || [ -n "$fixed" ]; then
      echo "cluster: instance $i exited with status $code; see $log" >&2
      tail -n 5 "$log" >&2
      return 1
    fi
  done
  echo "cluster: instance $i found no free port; see $log" >&2
  return 1
}

# The instances' own flags, kept for a restart: one a line (flags hold no line breaks).
save_flags() {
  local dir=$1
  shift
  : >"$dir/server-flags"
  local flag
  for flag in "$@"; do printf '%s\n' "$flag" >>"$dir/server-flags"; done
}

write_nginx_config() {
  local dir=$1 port=$2 upstreams=$3
  local user_line=""
  # Run by root, the workers drop to nobody: they read nothing of the folder but their temp paths, which
  # the master makes for them.
  [ "$(id -u)" -eq 0 ] && user_line="user nobody nogroup;"
  cat >"$dir/nginx/nginx.conf" <<EOF
# Written by scripts/cluster.sh: a load balancer in front of the cluster's server instances.
$user_line
daemon off;
worker_processes ${CLUSTER_NGINX_WORKERS:-4};
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log warn;
events {
    worker_connections 8192;
}
http {
    access_log off;
    client_body_temp_path $dir/nginx/tmp/body;
    proxy_temp_path $dir/nginx/tmp/proxy;
    fastcgi_temp_path $dir/nginx/tmp/fastcgi;
    uwsgi_temp_path $dir/nginx/tmp/uwsgi;
    scgi_temp_path $dir/nginx/tmp/scgi;
    # The instances close a connection idle for 10 s; nginx lets go of it first.
    keepalive_timeout 10s;
    # A request's header and each pause in its body are bounded in time; one client address holds at
    # most 256 connections (the instances trust nginx's forwarding headers and leave the limit to it).
    client_header_timeout 60s;
    client_body_timeout 60s;
    limit_conn_zone \$binary_remote_addr zone=per_address:10m;
    limit_conn per_address 256;
    limit_conn_log_level warn;
    keepalive_requests 1000000;
    upstream honeycomb {
$upstreams
        keepalive 64;
        keepalive_timeout 5s;
        keepalive_requests 1000000;
    }
    server {
        listen 127.0.0.1:$port;
        # The servers bound a body to 64 KB and answer a larger one themselves (ec -100); nginx keeps
        # bodies in memory up to that and refuses only what no request of the game comes near.
        client_body_buffer_size 64k;
        client_max_body_size 1m;
        location / {
            proxy_pass http://honeycomb;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_set_header Host \$host;
            proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
            proxy_set_header X-Real-IP \$remote_addr;
            # Headers (Authorization among them) and bodies pass as they came; nothing is cached. A
            # request is tried on another instance only when it could not be sent to the first one:
            # a POST that reached an instance is never sent twice.
            proxy_next_upstream error timeout;
            proxy_connect_timeout 2s;
            proxy_read_timeout 60s;
        }
    }
}
EOF
}

start_nginx() {
  local dir=$1 upstreams=$2 port attempt pid
  mkdir -p "$dir/nginx/tmp"
  for attempt in 1 2 3; do
    port=$(free_port)
    write_nginx_config "$dir" "$port" "$upstreams"
    : >"$dir/nginx/error.log"
    "$nginx_bin" -p "$dir/nginx/" -e "$dir/nginx/error.log" -c "$dir/nginx/nginx.conf" \
      </dev/null >>"$dir/nginx/stdout.log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/nginx/nginx.pid"
    for _ in $(seq 1 100); do
      if python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' \
        "$port" 2>/dev/null && kill -0 "$pid" 2>/dev/null; then
        echo "http://127.0.0.1:$port" >"$dir/cluster.url"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    rm -f "$dir/nginx/nginx.pid"
    grep -q "Address already in use" "$dir/nginx/error.log" || break
  done
  echo "cluster: nginx did not start; see $dir/nginx/error.log" >&2
  tail -n 5 "$dir/nginx/error.log" >&2
  return 1
}

# restart_instances DIR REPLACE [FLAGS...]: every instance stopped and started again on its port, with
# FLAGS when REPLACE is 1 (they are kept for the next restart), else with the flags it had. nginx stays.
restart_instances() {
  local dir=$1 replace=$2 file i
  shift 2
  [ -f "$dir/cluster.url" ] || { echo "cluster: no cluster runs in $dir" >&2; return 1; }
  [ "$replace" = 1 ] && save_flags "$dir" "$@"
  local flags=()
  mapfile -t flags <"$dir/server-flags"
  for file in "$dir"/server-*.port; do
    i=${file##*/server-}
    i=${i%.port}
    end_process "$dir/server-$i.pid" honeycomb-server TERM 20
    start_instance "$dir" "$i" "$(cat "$file")" "${flags[@]}" || return 1
  done
}

start_cluster() {
  local dir=$1 count=$2
  shift 2
  local i file
  for file in "$dir/nginx/nginx.pid" "$dir"/server-*.pid; do
    if [ -f "$file" ] && kill -0 "$(cat "$file")" 2>/dev/null; then
      echo "cluster: $dir holds a running cluster ($file); stop it first" >&2
      return 1
    fi
  done
  [ -x "$server_bin" ] || { echo "cluster: no server executable at $server_bin (build it first)" >&2; return 1; }
  [ -x "$nginx_bin" ] || { echo "cluster: nginx not found (install Debian's nginx)" >&2; return 1; }
  rm -f "$dir/instances" "$dir/cluster.url" "$dir"/server-*.port

  # Called as the left side of ||, this function runs without errexit: every step is checked.
  "$repo/scripts/pg-local.sh" start "$dir" >/dev/null || return 1
  "$repo/scripts/redis-local.sh" start "$dir" >/dev/null || return 1
  save_flags "$dir" "$@"

  local upstreams=""
  for i in $(seq 1 "$count"); do
    start_instance "$dir" "$i" "" "$@" || return 1
    echo "http://127.0.0.1:$(cat "$dir/server-$i.port")" >>"$dir/instances"
    upstreams+="        server 127.0.0.1:$(cat "$dir/server-$i.port") max_fails=1 fail_timeout=5s;"$'\n'
  done
  start_nginx "$dir" "$upstreams" || return 1
  cat "$dir/cluster.url"
}

[ $# -ge 2 ] || usage
command=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
shift 2
case "$command" in
  start)
    count=3
    if [ $# -gt 0 ] && [ "$1" != "--" ]; then
      count=$1
      shift
    fi
    [[ "$count" =~ ^[1-9][0-9]?$ ]] || { echo "cluster: N is a number from 1 to 99, not $count" >&2; exit 2; }
    if [ $# -gt 0 ]; then
      [ "$1" = "--" ] || usage
      shift
    fi
    # A start that fails half way leaves nothing running.
    if ! start_cluster "$dir" "$count" "$@"; then
      echo "cluster: start failed; stopping what had started" >&2
      stop_cluster "$dir" || true
      exit 1
    fi
    ;;
  restart)
    replace=0
    if [ $# -gt 0 ]; then
      [ "$1" = "--" ] || usage
      shift
      replace=1
    fi
    restart_instances "$dir" "$replace" "$@"
    ;;
  stop)
    [ $# -eq 0 ] || usage
    stop_cluster "$dir"
    ;;
  *) usage ;;
esac
