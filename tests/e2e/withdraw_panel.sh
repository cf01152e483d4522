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
. "$(dirname "$0")/own_server.sh"
# The server keeps its database to itself while it runs: the test stops it to look inside or to prepare it.
# The simulated WeChat proves its logins with a key of this run's server.
wechat_key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '{"wechatProofKey": "%s"}\n' "$wechat_key" >"$out/server.json"
start_server() { start_own_server "$server" "$out" --config "$out/server.json"; }
stop_server() { stop_own_server; }
start_server
run() {
    log=$1
    shift
    "$game" --headless --host sim --edition cash --scene game --data-dir "$data" --seed 3 --fixed-dt 0.02 \
        --sim-wechat-key "$wechat_key" --server "$SERVER_URL/api" --time-host "$SERVER_URL/" "$@" >"$log" 2>&1 || fail "run failed (exit $?): $*" "$log"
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
grep -qF "action:getWithdrawConfig, data:" "$log" || fail "the game did not ask for the tiers" "$log"
# The game logs answers cut short, so the tier count is asked of the server itself (no session needed).
tiers=$(python3 - "$SERVER_PORT" <<'PY'
import json, sys, urllib.request
body = json.dumps({"action": "getWithdrawConfig"}).encode()
answer = urllib.request.urlopen("http://127.0.0.1:%s/api" % sys.argv[1], data=body, timeout=10).read()
print(len(json.loads(answer)["withdrawConfig"]))
PY
)
[ -n "$tiers" ] && [ "$tiers" -gt 0 ] || fail "the server sent no tiers" "$log"
rows=$(grep -o 'withdraw panel: [0-9]* tier rows' "$log" | tail -n 1)
[ "$rows" = "withdraw panel: $tiers tier rows" ] || fail "rows '$rows' for $tiers tiers" "$log"
# The opening panel uploads "maxlevel" before it builds its rows (the quit uploads it again later).
awk '/UploadPlayerData:\{"maxlevel":/ { up = 1 } /withdraw panel: / { exit !up }' "$log" ||
    fail "the panel did not upload maxlevel when it opened" "$log"
[ -f "$out/panel.png" ] || fail "no screenshot" "$log"

# 2. The server has counted five videos and holds a balance of 2.00 yuan for the player.
stop_server
python3 - "$out/server.db" <<'PY' || fail "could not prepare the server's player"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("update players set videonum = 5, totalcash = 200")
db.commit()
PY
start_server
# Widget; close the interstitial; withdraw (the login dialog opens); allow: the withdrawal goes on once
# the account is bound; the records.
printf '%s\n' '0.05 down 620 70' '0.1 up 620 70' '1.5 down 640 48' '1.55 up 640 48' \
    '2.0 down 572 540' '2.05 up 572 540' '2.6 down 495 825' '2.65 up 495 825' \
    '5.0 down 228 1080' '5.05 up 228 1080' >"$out/input2.txt"
log="$out/withdraw.log"
run "$log" --input-script "$out/input2.txt" --screenshot-at "4.5:$out/withdrawn.png" \
    --screenshot-at "6.5:$out/records.png" --quit-after 7
grep -q '\[error\]' "$log" && fail "errors logged" "$log"
for line in "withdraw: WeChat not bound, asking the host to log in" "sim host: WeChat authorisation allowed" \
    "withdraw panel: WeChat login, binding the account" "withdraw: WeChat bound, carrying on with tier 1" "action:bindWxOpenid" "withdraw: sent tier 1" \
    "withdraw: tier 1 paid" "records: 1 lines"; do
    grep -qF "$line" "$log" || fail "missing: $line" "$log"
done
[ "$(grep -cF 'withdraw: sent tier' "$log")" -eq 1 ] || fail "more than one withdrawal sent" "$log"
stop_server
python3 - "$out/server.db" "$data/save.db" <<'PY' || fail "the server and the game disagree" "$log"
import json, sqlite3, sys
server, save = sys.argv[1:3]
record = json.loads(sqlite3.connect(save).execute("select value from records where key='UserGameData'").fetchone()[0])
db = sqlite3.connect(server)
player = record["playerId"]
cash, pay, openid = db.execute("select totalcash, totalpay, openid from players where id=?", (player,)).fetchone()
withdrawals = db.execute("select degree, cash from withdrawals where player_id=?", (player,)).fetchall()
assert withdrawals == [(1, 30)], withdrawals
assert (cash, pay) == (170, 30), (cash, pay)
assert openid and openid == record["openId"], (openid, record["openId"])
assert record["totalCash"] == 170 and record["totalPay"] == 30, record
assert record["withdrawRecord"][0] == 1, record["withdrawRecord"]
PY
echo "withdraw_panel: $rows; tier 1 withdrawn through the WeChat login and listed"
