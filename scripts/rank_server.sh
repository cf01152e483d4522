#!/usr/bin/env bash
# Helpers for the leaderboard runs: a reference server on a free loopback port with its own database,
# optionally filled with demo players and with its clock moved.
# Source it: `. scripts/rank_server.sh`, then `rank_server_start BIN DB LOG [SERVER_FLAGS...]`; it sets
# RANK_PORT and RANK_SERVER_PID. `rank_server_stop` ends it. `rank_next_monday HH:MM` prints next Monday
# at that time in the server's zone (UTC+8) as "yyyy-MM-dd HH:mm:ss".

rank_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

rank_server_start() {
  local bin=$1 db=$2 log=$3
  shift 3
  RANK_PORT=$(rank_free_port)
  "$bin" --host 127.0.0.1 --port "$RANK_PORT" --db "$db" "$@" >>"$log" 2>&1 &
  RANK_SERVER_PID=$!
  for _ in $(seq 1 100); do
    if grep -q "serving http://127.0.0.1:$RANK_PORT" "$log" 2>/dev/null; then return 0; fi
    if ! kill -0 "$RANK_SERVER_PID" 2>/dev/null; then
      echo "rank server did not start; see $log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "rank server did not come up in 10 s; see $log" >&2
  return 1
}

rank_server_stop() {
  if [ -n "${RANK_SERVER_PID:-}" ]; then
    kill "$RANK_SERVER_PID" 2>/dev/null || true
    wait "$RANK_SERVER_PID" 2>/dev/null || true
  fi
  RANK_SERVER_PID=
}

rank_next_monday() {
  python3 - "$1" <<'PY'
import datetime, sys
zone = datetime.timezone(datetime.timedelta(hours=8))
now = datetime.datetime.now(zone)
hh, mm = map(int, sys.argv[1].split(":"))
monday = (now + datetime.timedelta(days=7 - now.weekday())).replace(hour=hh, minute=mm, second=0, microsecond=0)
print(monday.strftime("%Y-%m-%d %H:%M:%S"))
PY
}

# rank_seed_record DATA_DIR JSON: a player record for a player past the tutorial (the rest defaults).
rank_seed_record() {
  mkdir -p "$1"
  python3 - "$1/save.db" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
db.execute("INSERT OR REPLACE INTO records (key, value) VALUES ('UserGameData', ?)", (sys.argv[2],))
db.commit()
PY
}
