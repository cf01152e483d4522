#!/bin/sh
# The in-game cash widget opens the withdraw panel with the tiers of the reference server: the server runs
# on a free loopback port with its own database; a player past the tutorial taps the widget in the cash
# edition; the panel builds one row per tier the server sent and uploads "maxlevel". Asserts on the game's
# log; the screenshot stays in OUT_DIR.
# usage: withdraw_panel.sh GAME SERVER OUT_DIR
set -u
game=$1
server=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
data="$out/data"

fail() {
    echo "withdraw_panel: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 60 "$2" >&2
    exit 1
}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --host 127.0.0.1 --port "$port" --db "$out/server.db" 2>"$out/server.log" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null' EXIT
python3 - "$port" <<'PY' || fail "the server did not come up" "$out/server.log"
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
url="http://127.0.0.1:$port"
run() {
    log=$1
    shift
    "$game" --headless --host sim --edition cash --scene game --data-dir "$data" --seed 3 --fixed-dt 0.02 \
        --server "$url/api" --time-host "$url/" "$@" >"$log" 2>&1 || fail "run failed (exit $?): $*" "$log"
}

# A first run makes the save store; the player is then marked past the tutorial.
run "$out/first.log" --quit-after 0.1
python3 - "$data/save.db" <<'PY' || fail "could not prepare the player record"
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("select value from records where key='UserGameData'").fetchone()
r = json.loads(row[0])
r["tutorialStep"] = 4
db.execute("update records set value=? where key='UserGameData'", (json.dumps(r),))
db.commit()
PY

# The cash widget sits at the right of the top bar.
# The panel's interstitial is closed as a player would.
printf '0.05 down 620 70\n0.1 up 620 70\n1.5 down 640 48\n1.55 up 640 48\n' >"$out/input.txt"
log="$out/run.log"
run "$log" --input-script "$out/input.txt" --screenshot-at "3.0:$out/panel.png" --quit-after 3.2
grep -q '\[error\]' "$log" && fail "errors logged" "$log"
tiers=$(python3 - "$log" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if "action:getWithdrawConfig, data:" in line:
        print(len(json.loads(line.split("data:", 1)[1])["withdrawConfig"]))
        break
PY
)
[ -n "$tiers" ] && [ "$tiers" -gt 0 ] || fail "the server sent no tiers" "$log"
rows=$(grep -o 'withdraw panel: [0-9]* tier rows' "$log" | tail -n 1)
[ "$rows" = "withdraw panel: $tiers tier rows" ] || fail "rows '$rows' for $tiers tiers" "$log"
# The opening panel uploads "maxlevel" before it builds its rows (the quit uploads it again later).
awk '/UploadPlayerData:\{"maxlevel":/ { up = 1 } /withdraw panel: / { exit !up }' "$log" ||
    fail "the panel did not upload maxlevel when it opened" "$log"
[ -f "$out/panel.png" ] || fail "no screenshot" "$log"
echo "withdraw_panel: $rows"
