#!/bin/sh
# The game against a game server of the test's own (a free port, its own database), never against
# whatever listens on the default port: the login reaches this server and the server records the player;
# a bare run without --server sends nothing anywhere and says so.
# usage: game_with_own_server.sh GAME SERVER OUT_DIR HERE
set -u
game=$1
server=$2
out=$3
here=$4
rm -rf "$out"
mkdir -p "$out"
. "$here/own_server.sh"
fail() {
    echo "game_with_own_server: $1" >&2
    [ -f "${2:-}" ] && tail -n 40 "$2" >&2
    exit 1
}

start_own_server "$server" "$out/server"
log=$out/online.log
# shellcheck disable=SC2086 # SERVER_ARGS holds two flags with their values
"$game" --headless --host sim --edition cash --data-dir "$out/data" --seed 1 --fixed-dt 0.0166667 \
    --quit-after 3 $SERVER_ARGS >"$log" 2>&1 || fail "online run failed" "$log"
grep -qF "game server: http://127.0.0.1:" "$log" || fail "the run does not say which server it uses" "$log"
grep -qF "action:login, data:" "$log" || fail "no login answer from the test's own server" "$log"
stop_own_server
players=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from players").fetchone()[0])' "$SERVER_DB")
[ "$players" -ge 1 ] || fail "the test's server has no player" "$log"

offline=$out/offline.log
"$game" --headless --host sim --edition cash --data-dir "$out/data-offline" --seed 1 --fixed-dt 0.0166667 \
    --quit-after 1.5 >"$offline" 2>&1 || fail "offline run failed" "$offline"
grep -qF "game server: none" "$offline" || fail "a bare run does not say it has no server" "$offline"
grep -qF "action:login, data:" "$offline" && fail "a bare run reached a game server" "$offline"
grep -q '\[error\]' "$offline" && fail "a bare run logs errors" "$offline"
echo "game_with_own_server: ok ($players player(s) on the test's own server)"
