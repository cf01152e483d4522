#!/usr/bin/env bash
# A private PostgreSQL for tests and the local cluster, from Debian's postgresql package.
#
#   scripts/pg-local.sh start DIR   initdb (once), start it on a free loopback port, print
#                                   postgresql://honeycomb@127.0.0.1:PORT/honeycomb (also in DIR/pg.url)
#   scripts/pg-local.sh stop DIR    stop it and delete its data (nothing is left running or behind)
#
# The server's own files (its data, its socket and its log) live in a fresh private folder under the
# system's temporary folder (/tmp/honeycomb-pg-XXXXXXXX, mode 0700, owned by the server's user), named
# in DIR/pg.home: the server's user reaches it wherever DIR lies, even below a folder closed to others
# (a home folder of mode 0700), and a long DIR does not make the socket's path too long. /tmp, not
# $TMPDIR: a TMPDIR may be private to the caller (libpam-tmpdir), and the server's user is another one.
# The login is scram-sha-256 with a random password kept only in DIR/pgpass (mode 0600, the format of
# PGPASSFILE): clients find it with PGPASSFILE=DIR/pgpass, never in the address. PostgreSQL refuses to
# run as root, so as root the server runs as the user `postgres`. Nothing listens on the default port
# or beyond the loopback address.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
command=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
pgpass=$dir/pgpass
# The private folder of an earlier start, while it still holds a cluster.
home=""
if [ -f "$dir/pg.home" ]; then
  home=$(cat "$dir/pg.home")
  case "$home" in
  /tmp/honeycomb-pg-*) [ -d "$home" ] || home="" ;;
  *) home="" ;;
  esac
fi
set_paths() {
  data=$home/pg
  run=$home/run
}
set_paths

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

# The server's programs run from / : the caller's folder may be closed to the server's user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    (cd / && "$@")
  fi
}

running() {
  [ -n "$home" ] && [ -f "$data/PG_VERSION" ] && as_server "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1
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
  if [ -z "$home" ] || [ ! -f "$data/PG_VERSION" ]; then
    [ -n "$home" ] && rm -rf "$home"
    home=$(mktemp -d /tmp/honeycomb-pg-XXXXXXXX)
    set_paths
    printf '%s\n' "$home" >"$dir/pg.home"
    mkdir -p "$data" "$run"
    chmod 0700 "$home" "$data" "$run"
    if [ "$(id -u)" -eq 0 ]; then
      chown -R postgres: "$home"
      if ! runuser -u postgres -- test -x "$run"; then
        echo "pg-local: the user postgres cannot reach $home" >&2
        rm -rf "$home" "$dir/pg.home"
        exit 1
      fi
    fi
    password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 32)
    umask 077
    printf '%s\n' "$password" >"$run/initpw"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$run/initpw"; fi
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
  [ -n "$home" ] && rm -rf "$home"
  rm -f "$dir/pg.url" "$dir/pg.home" "$dir/pgpass"
  ;;
*)
  usage
  ;;
esac
