#!/bin/sh
# The cash edition from a fresh data folder to a paid withdrawal, against a reference server of its own (a
# free loopback port, a fresh database, a configuration that pays at once after a short provider delay):
#   run 1, the self-driven player: the tutorial ends with the 2.00 first-game gift; an online envelope whose
#     video is closed early pays nothing, watched to the end it pays its draw and starts the cool-down; a
#     game paced past a minute earns the start-of-game envelope at the restart;
#   run 2, an input script: the cash widget, WeChat bound through the simulated login dialog, tier 1
#     withdrawn, the record popup lists it;
#   run 3, once the payout worker has paid it: the record popup, opened again, shows 支付完成.
# Then the game's saved record and the server's ledger agree to the fen.
# usage: cash_edition.sh GAME SERVER OUT_DIR
set -u
game=$1
server=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
data=$out/data

fail() {
    echo "cash_edition: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 60 "$2" >&2
    exit 1
}

# Videos count at once, withdrawals pay at once after a short provider delay; a ready tier and a locked one.
# The simulated WeChat proves its logins with a key of this run's server.
wechat_key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
cat >"$out/server.json" <<JSON
{
  "wechatProofKey": "$wechat_key",
  "videoMinIntervalSeconds": 0,
  "firstWithdrawalHoldSeconds": 0,
  "payoutDelayMs": 1500,
  "payoutFailureRate": 0,
  "tiers": [
    {"cash": 30, "logindaylimit": 1, "videonumlimit": 2},
    {"cash": 100, "logindaylimit": 2, "videonumlimit": 15, "levellimit": 2000}
  ]
}
JSON
. "$(dirname "$0")/own_server.sh"
# The server keeps its database to itself while it runs: it is stopped before the database is read.
start_server() { start_own_server "$server" "$out" --config "$out/server.json"; }
stop_server() { stop_own_server; }
run() {
    log=$1
    shift
    "$game" --headless --host sim --edition cash --data-dir "$data" --fixed-dt 0.05 \
        --sim-wechat-key "$wechat_key" --server "$SERVER_URL/api" --time-host "$SERVER_URL/" "$@" >"$log" 2>&1 || fail "run failed (exit $?): $*" "$log"
    grep -q '\[error\]' "$log" && fail "errors logged" "$log"
}
# The one line of LOG that matches the extended regular expression; fails when there is none or several.
one() {
    found=$(grep -E "$2" "$1")
    [ -n "$found" ] || fail "missing: $2" "$1"
    [ "$(printf '%s\n' "$found" | wc -l)" -eq 1 ] || fail "more than once: $2" "$1"
    printf '%s\n' "$found"
}
start_server

# Run 1: tutorial, first-game gift, the online envelope (closed early once), a paced game and the
# start-of-game envelope of the next game.
log=$out/play.log
run "$log" --seed 5 --autoplay --autoplay-games 1 --autoplay-extra-moves 1 --autoplay-careless-after 15 \
    --autoplay-pause 2.5 --autoplay-close-video-early
one "$log" 'autoplay: done after 1 finished game\(s\)' >/dev/null
one "$log" 'red envelope: credited 200 fen \(first game\), balance 200 fen' >/dev/null
one "$log" 'autoplay: red envelope video closed early, \+0 fen, balance 200 fen, envelope still open' >/dev/null
online=$(one "$log" 'autoplay: online red envelope opened, \+[0-9]+ fen, balance [0-9]+ fen') || exit 1
a=$(echo "$online" | sed 's/.*+\([0-9]*\) fen.*/\1/')
[ "$a" -gt 0 ] && echo "$online" | grep -qF "balance $((200 + a)) fen" || fail "online: $online" "$log"
one "$log" "red envelope: credited $a fen \\(online\\), balance $((200 + a)) fen" >/dev/null
cool=$(grep -A1 -F "$online" "$log" | sed -n 's/.*cool-down \([0-9]*\) s left.*/\1/p')
[ -n "$cool" ] && [ "$cool" -gt 0 ] && [ "$cool" -le 180 ] || fail "no cool-down after the online envelope" "$log"
offered=$(one "$log" 'session: start-of-game red envelope offered after [0-9]+ s') || exit 1
[ "$(echo "$offered" | sed 's/.*after \([0-9]*\) s/\1/')" -gt 60 ] || fail "offered too early: $offered" "$log"
start=$(one "$log" 'autoplay: start-of-game red envelope opened, \+[0-9]+ fen, balance [0-9]+ fen') || exit 1
b=$(echo "$start" | sed 's/.*+\([0-9]*\) fen.*/\1/')
balance=$((200 + a + b))
[ "$b" -gt 0 ] && echo "$start" | grep -qF "balance $balance fen" || fail "start of game: $start" "$log"
[ "$(grep -c 'red envelope: credited' "$log")" -eq 3 ] || fail "not exactly three credits" "$log"
grep -qF "RqServerHelper: balance $balance fen confirmed" "$log" || fail "the balance was not confirmed" "$log"

# Run 2: the cash widget opens the withdraw panel (its interstitial closed as a player would); withdraw
# asks for WeChat; allow in the simulated dialog: the withdrawal goes on by itself; the records.
printf '%s\n' '0.05 down 620 70' '0.1 up 620 70' '1.5 down 640 48' '1.55 up 640 48' \
    '2.0 down 572 540' '2.05 up 572 540' '2.6 down 495 825' '2.65 up 495 825' \
    '5.0 down 228 1080' '5.05 up 228 1080' >"$out/withdraw.txt"
log=$out/withdraw.log
run "$log" --scene game --seed 3 --input-script "$out/withdraw.txt" --quit-after 7
for line in "withdraw panel: 2 tier rows" "withdraw: WeChat not bound, asking the host to log in" \
    "sim host: WeChat authorisation allowed" "withdraw panel: WeChat login, binding the account" "withdraw: WeChat bound, carrying on with tier 1" \
    "withdraw: tier 1 paid" "records: 1 lines"; do
    grep -qF "$line" "$log" || fail "missing: $line" "$log"
done
one "$log" 'withdraw: sent tier' >/dev/null
one "$log" 'records: line 1: tier 0\.30元 status [034] ' >/dev/null

# Run 3: the popup opened again once the provider has answered (its delay, then the worker's next look)
# shows it paid; a slow machine gets a few more looks.
printf '%s\n' '0.05 down 620 70' '0.1 up 620 70' '1.5 down 640 48' '1.55 up 640 48' \
    '2.2 down 228 1080' '2.25 up 228 1080' >"$out/records.txt"
for look in 1 2 3 4 5; do
    sleep 2
    log=$out/records$look.log
    run "$log" --scene game --seed 3 --input-script "$out/records.txt" --quit-after 4
    grep -qF 'withdraw: sent tier' "$log" && fail "the records run withdrew" "$log"
    one "$log" 'records: line 1: tier 0\.30元 status [034] ' >/dev/null
    grep -qF 'records: line 1: tier 0.30元 status 4 支付完成' "$log" && break
done
one "$log" 'records: line 1: tier 0\.30元 status 4 支付完成' >/dev/null

stop_server
python3 - "$data/save.db" "$out/server.db" "$balance" <<'PY' || fail "the game and the server disagree" "$log"
import json, sqlite3, sys
save, server, before = sys.argv[1], sys.argv[2], int(sys.argv[3])
record = json.loads(sqlite3.connect(save).execute("SELECT value FROM records WHERE key = 'UserGameData'").fetchone()[0])
db = sqlite3.connect(server)
player = record["playerId"]
cash, pay, videos, openid = db.execute(
    "SELECT totalcash, totalpay, videonum, openid FROM players WHERE id = ?", (player,)).fetchone()
rows = db.execute("SELECT degree, cash, status FROM withdrawals WHERE player_id = ?", (player,)).fetchall()
assert rows == [(1, 30, 4)], rows
assert (cash, pay) == (before - 30, 30), ("server", cash, pay, before)
assert (record["totalCash"], record["totalPay"]) == (cash, pay), ("game", record["totalCash"], record["totalPay"])
assert videos == 2 and record["videoNum"] == 2, ("videos", videos, record["videoNum"])
assert openid and openid == record["openId"], "open id"
assert record["withdrawRecord"][0] == 1, record["withdrawRecord"]
assert record["onlineRedPackTimeEnd"] > 0, "no cool-down saved"
# The simulated provider's books: the order was paid, once.
paid = sqlite3.connect(server + ".payments").execute(
    "SELECT paid FROM payments WHERE order_key LIKE 'cash-1-%'").fetchall()
assert paid == [(1,)], ("provider", paid)
PY
echo "cash_edition: gift 200, online +$a, start +$b, tier 1 (30 fen) paid; balance $((balance - 30)) fen on both sides"
