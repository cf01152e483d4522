#!/bin/sh
# A self-driven game against a reference server of its own (a free port, a fresh database): the game
# that sets the best sends its move log, the server replays it, and the verified score is what the
# leaderboard shows. A forged upload of a higher value and tampered logs do not change the board.
# usage: verified_score.sh GAME SERVER OUT_DIR
set -u
game=$1
server=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

fail() {
    echo "verified_score: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 40 "$2" >&2
    exit 1
}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --port "$port" --db "$out/server.db" 2>"$out/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null' EXIT
# post JSON [TOKEN]: one request to the server (with the session TOKEN as its bearer), its answer on stdout.
post() {
    python3 - "$port" "$1" "${2:-}" <<'PY'
import json, sys, urllib.request
req = urllib.request.Request("http://127.0.0.1:%s/api" % sys.argv[1], data=sys.argv[2].encode())
if sys.argv[3]:
    req.add_header("Authorization", "Bearer " + sys.argv[3])
print(urllib.request.urlopen(req, timeout=10).read().decode())
PY
}
for _ in $(seq 1 50); do post '{"action":"serverTimeStamp"}' >/dev/null 2>&1 && break; sleep 0.1; done

log=$out/game.log
"$game" --headless --host sim --data-dir "$out/data" --seed 7 --fixed-dt 0.0166667 --autoplay \
    --autoplay-games 1 --autoplay-careless-after 10 \
    --server "http://127.0.0.1:$port/api" --time-host "http://127.0.0.1:$port/" >"$log" 2>&1 ||
    fail "the game run failed" "$log"
score=$(grep -o 'autoplay: game 1 over, score [0-9]*' "$log" | sed 's/.*score //')
[ -n "$score" ] || fail "game 1 did not end" "$log"
grep -qF "the game of score $score is verified" "$log" || fail "the game of score $score was not verified" "$log"

# best JSON-EXPR: the first entry of the best-ever board.
top() {
    post '{"action":"rankGet","rankName":"bestScore","playerid":1,"beginIndex":1,"length":5,"info":"[]"}' |
        python3 -c 'import json,sys; d=json.load(sys.stdin)["data"]; print(d[0]["value"] if d else 0)'
}
[ "$(top)" = "$score" ] || fail "the board shows $(top), not the verified $score" "$out/server.log"

# The player's server id, from the game's own record (the server keeps its database to itself while it runs).
id=$(python3 -c 'import json,sqlite3,sys; print(json.loads(sqlite3.connect(sys.argv[1]).execute("select value from records where key=?", ("UserGameData",)).fetchone()[0])["playerId"])' "$out/data/save.db")
# The player's own session, from the game's preference store: the forgeries below come as that player.
token=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select value from preferences where key=?", ("serverSession",)).fetchone()[0])' "$out/data/save.db")
[ ${#token} -eq 64 ] || fail "the game keeps no session: '$token'"
forged_body="{\"action\":\"updatePlayerData\",\"playerid\":$id,\"rankInfo\":\"{\\\"bestScore\\\":9223372036854775807,\\\"weeklyBestScore\\\":9223372036854775807}\"}"
# Without the session the upload is refused outright; with it, it is answered but not ranked.
refused=$(post "$forged_body")
echo "$refused" | grep -q '"ec":-102' || fail "an upload without the session was not refused: $refused"
forged=$(post "$forged_body" "$token")
echo "$forged" | grep -q '"ec":0' || fail "the forged upload was not answered: $forged"
[ "$(top)" = "$score" ] || fail "a forged upload reached the board: $(top)" "$out/server.log"

"$game" --export-best "$out/best.txt" --data-dir "$out/data" >"$out/export.log" 2>&1 || fail "no best game exported" "$out/export.log"
# verify LOG-EXPR SCORE: the "ec" of a verifyGame with the exported log changed by a Python expression.
verify() {
    python3 - "$port" "$id" "$out/best.txt" "$1" "$2" "$token" <<'PY'
import json, sys, urllib.request
port, pid, path, expr, score, token = sys.argv[1:]
t = open(path).read().strip().split(" ")
log = " ".join(eval(expr))
body = json.dumps({"action": "verifyGame", "playerid": int(pid), "log": log, "score": int(score)})
req = urllib.request.Request("http://127.0.0.1:%s/api" % port, data=body.encode(),
                             headers={"Authorization": "Bearer " + token})
print(json.loads(urllib.request.urlopen(req, timeout=10).read())["ec"])
PY
}
[ "$(verify 't' "$score")" = "-10" ] || fail "the same game was verified twice"
# The game's seed was issued by the server (the game asked for it); another seed with the same moves,
# one the server never issued, is refused before it is replayed, and a placement added does not verify.
grep -q "action:gameSeed" "$log" || fail "the game did not ask for its seed" "$log"
[ "$(verify 't[:1] + ["%016x" % (int(t[1], 16) ^ 1)] + t[2:]' "$score")" = "-15" ] || fail "a reseeded log was not refused"
[ "$(verify 't[:1] + ["%016x" % (int(t[1], 16) ^ 2)] + t[2:4] + ["0.0"] + t[4:]' "$((score + 50))")" != "0" ] ||
    fail "a log with an extra placement verified"
[ "$(top)" = "$score" ] || fail "a refused log changed the board: $(top)" "$out/server.log"
echo "verified_score: game of score $score verified and ranked; forged and tampered uploads refused"
