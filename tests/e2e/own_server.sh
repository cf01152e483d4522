# Sourced by end-to-end scripts that need the game server: start_own_server starts the reference server
# on a free loopback port with a database of the test's own, waits until it answers, and sets
# SERVER_ARGS (the game's --server and --time-host for it), SERVER_URL, SERVER_PORT and SERVER_DB. A later
# start (after stop_own_server) uses the same port and database. It is stopped at exit.
# usage: . own_server.sh; start_own_server SERVER_BINARY OUT_DIR [SERVER_FLAGS...]

free_port() {
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

# answers URL: whether an HTTP server answers at URL within 5 s.
answers() {
    python3 - "$1" <<'PY'
import sys, time, urllib.request, urllib.error
for _ in range(50):
    try:
        urllib.request.urlopen(sys.argv[1], timeout=1)
        sys.exit(0)
    except urllib.error.HTTPError:
        sys.exit(0)  # it answered, with an error status
    except Exception:
        time.sleep(0.1)
sys.exit(1)
PY
}

start_own_server() {
    server_bin=$1
    server_out=$2
    shift 2
    mkdir -p "$server_out"
    SERVER_DB="$server_out/server.db"
    # A port picked free may be taken before the server binds it: try a few (a restart keeps its port).
    for attempt in 1 2 3; do
        port=${SERVER_PORT:-$(free_port)}
        "$server_bin" --host 127.0.0.1 --port "$port" --db "$SERVER_DB" "$@" >>"$server_out/server.log" 2>&1 &
        SERVER_PID=$!
        trap 'kill "$SERVER_PID" 2>/dev/null; wait "$SERVER_PID" 2>/dev/null' EXIT
        if answers "http://127.0.0.1:$port/" && kill -0 "$SERVER_PID" 2>/dev/null; then
            SERVER_PORT=$port
            SERVER_URL="http://127.0.0.1:$port"
            SERVER_ARGS="--server $SERVER_URL/api --time-host $SERVER_URL/"
            return 0
        fi
        kill "$SERVER_PID" 2>/dev/null
        wait "$SERVER_PID" 2>/dev/null
    done
    echo "own_server: the game server did not start; see $server_out/server.log" >&2
    cat "$server_out/server.log" >&2
    exit 1
}

# stop_own_server: stops the server and waits for it. The server keeps its database to itself while it
# runs, so a test reads SERVER_DB after this.
stop_own_server() {
    kill "$SERVER_PID" 2>/dev/null
    wait "$SERVER_PID" 2>/dev/null
}
