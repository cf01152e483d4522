#!/usr/bin/env bash
# A private PostgreSQL for tests and the local cluster, from Debian's postgresql package.
#
#   scripts/pg-local.sh start DIR   initdb into DIR/pg (once), start it on a free loopback port, print
#                                   postgresql://honeycomb@127.0.0.1:PORT/honeycomb (also in DIR/pg.url)
#   scripts/pg-local.sh stop DIR    stop it (nothing is left running; the files stay)
#
# The login is scram-sha-256 with a random password kept only in DIR/pgpass (mode 0600, the format of
# PGPASSFILE): clients find it with PGPASSFILE=DIR/pgpass, never in the address. PostgreSQL refuses to
# run as root, so as root the server runs as the user `postgres` and owns DIR/pg and DIR/pg-run (its
# socket and log). Nothing listens on the default port or beyond the loopback address.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
command=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
data=$dir/pg
run=$dir/pg-run
pgpass=$dir/pgpass

# The newest installed server's programs (PG_BIN chooses others).
bin=${PG_BIN:-}
if [ -z "$bin" ]; then
  for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do
    [ -x "$candidate/initdb" ] && bin=$candidate
  done
fi
if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "pg-local: no PostgreSQL server found (install the postgresql package)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

running() {
  [ -f "$data/PG_VERSION" ] && as_server "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1
}

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

case "$command" in
start)
  if running && [ -f "$dir/pg.url" ]; then
    cat "$dir/pg.url"
    exit 0
  fi
  mkdir -p "$run"
  chmod 0700 "$run"
  if [ "$(id -u)" -eq 0 ]; then
    # The server's user only needs to pass through DIR (its own folders are inside), not to list it.
    chmod o+x "$dir"
    if ! runuser -u postgres -- test -x "$dir"; then
      echo "pg-local: the user postgres cannot reach $dir (a folder above it is closed to others)" >&2
      exit 1
    fi
  fi
  if [ ! -f "$data/PG_VERSION" ]; then
    rm -rf "$data"
    mkdir -p "$data"
    password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 32)
    umask 077
    printf '%s\n' "$password" >"$run/initpw"
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$data" "$run"; fi
    if ! as_server "$bin/initdb" -D "$data" -U honeycomb --pwfile="$run/initpw" -E UTF8 --locale=C \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 >"$run/initdb.log" 2>&1; then
      rm -f "$run/initpw"
      cat "$run/initdb.log" >&2
      exit 1
    fi
    rm -f "$run/initpw"
    # Tuned for tests and a local cluster: small memory, every commit still flushed to disk.
    cat >>"$data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$run'
max_connections = 400
shared_buffers = 32MB
fsync = on
synchronous_commit = on
wal_level = minimal
max_wal_senders = 0
logging_collector = off
EOF
    # Written as "host:port:database:user:password" lines; the port is filled in below.
    printf '%s\n' "$password" >"$run/password"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$run/password"; fi
    chmod 0600 "$run/password"
  fi
  password=$(cat "$run/password")
  started=""
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    if as_server "$bin/pg_ctl" -D "$data" -l "$run/server.log" -w -t 60 -o "-p $port" start >/dev/null; then
      started=$port
      break
    fi
    # Another program took the port meanwhile: try another.
  done
  if [ -z "$started" ]; then
    echo "pg-local: the server did not start; see $run/server.log" >&2
    tail -n 20 "$run/server.log" >&2 || true
    exit 1
  fi
  umask 077
  {
    printf '127.0.0.1:%s:*:honeycomb:%s\n' "$port" "$password"
    printf 'localhost:%s:*:honeycomb:%s\n' "$port" "$password"
  } >"$pgpass.new"
  chmod 0600 "$pgpass.new"
  mv "$pgpass.new" "$pgpass"
  if ! PGPASSFILE=$pgpass "$bin/psql" -X -q -h 127.0.0.1 -p "$port" -U honeycomb -d postgres -tA \
    -c "SELECT 1 FROM pg_database WHERE datname = 'honeycomb'" | grep -q 1; then
    PGPASSFILE=$pgpass "$bin/createdb" -h 127.0.0.1 -p "$port" -U honeycomb honeycomb
  fi
  url="postgresql://honeycomb@127.0.0.1:$port/honeycomb"
  umask 022
  printf '%s\n' "$url" >"$dir/pg.url"
  printf '%s\n' "$url"
  ;;
stop)
  if running; then
    as_server "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
  fi
  rm -f "$dir/pg.url"
  ;;
*)
  usage
  ;;
esac
