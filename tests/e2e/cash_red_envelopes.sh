#!/bin/sh
# The cash edition's red envelopes, played by the self-driven player against a reference server of its own
# (a free loopback port, a fresh database): the tutorial ends with the 2.00 first-game gift, an online
# envelope watched to the end adds its amount and starts the cool-down, and the game's saved balance, the
# balance it uploaded and the server's ledger agree to the fen.
# usage: cash_red_envelopes.sh GAME SERVER OUT_DIR
set -u
game=$1
server=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "$1" >&2
    [ -f "$2" ] && tail -n 60 "$2" >&2
    exit 1
}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --host 127.0.0.1 --port "$port" --db "$out/server.db" >"$out/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null' EXIT
python3 - "$port" <<'PY' || fail "the server did not start" "$out/server.log"
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY

log=$out/game.log
"$game" --headless --host sim --edition cash --data-dir "$out/data" --seed 5 --fixed-dt 0.0166667 \
    --server "http://127.0.0.1:$port/api" --time-host "http://127.0.0.1:$port/" \
    --autoplay --autoplay-games 1 --autoplay-careless-after 15 >"$log" 2>&1 || fail "the run failed" "$log"
grep -q 'autoplay: stopped' "$log" && fail "the self-driven player stopped" "$log"
grep -qF 'autoplay: done after 1 finished game(s)' "$log" || fail "the game did not reach its game over" "$log"

[ "$(grep -cF 'red envelope: credited 200 fen (first game), balance 200 fen' "$log")" -eq 1 ] ||
    fail "the first-game gift was not credited exactly once" "$log"
online=$(grep -o 'autoplay: online red envelope opened, +[0-9]* fen, balance [0-9]* fen' "$log")
[ -n "$online" ] || fail "no online red envelope was opened" "$log"
added=$(echo "$online" | sed 's/.*+\([0-9]*\) fen.*/\1/')
balance=$(echo "$online" | sed 's/.*balance \([0-9]*\) fen/\1/')
[ "$added" -gt 0 ] && [ "$balance" -eq $((200 + added)) ] || fail "online envelope: +$added, balance $balance" "$log"
grep -qF "RqServerHelper: balance $balance fen confirmed" "$log" || fail "the balance was not confirmed" "$log"

# The game's saved record and the server's ledger (the server keeps its database to itself while it runs).
kill "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
python3 - "$out/data/save.db" "$out/server.db" "$balance" <<'PY' || fail "ledgers disagree" "$log"
import json, sqlite3, sys
game_db, server_db, balance = sys.argv[1], sys.argv[2], int(sys.argv[3])
row = sqlite3.connect(game_db).execute("SELECT value FROM records WHERE key = 'UserGameData'").fetchone()
user = json.loads(row[0])
assert user["totalCash"] == balance, ("saved", user["totalCash"], balance)
assert user["videoNum"] == 1, ("videos", user["videoNum"])
assert user["unsentCash"] == 0 and user["unsentVideos"] == 0, ("unconfirmed", user)
cash, videos = sqlite3.connect(server_db).execute("SELECT totalcash, videonum FROM players").fetchone()
assert cash == balance, ("server", cash, balance)
assert videos == 1, ("server videos", videos)
PY
echo "cash red envelopes: gift 200, online +$added, balance $balance fen on both sides"
