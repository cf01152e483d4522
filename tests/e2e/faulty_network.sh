#!/usr/bin/env bash
# The game against a real server through a relay that spoils the first answer of every action in turn
# (a gateway's page, a dropped connection, a late answer, an answer cut in half; tests/e2e/fault_relay.py).
# Headless and seeded. Two runs, each through a fresh relay:
#  - the cash edition played by the self-driven player (login, player data, clock, configuration,
#    uploads, the first-game gift and an online envelope, a verified game);
#  - the leaderboards opened, flipped through and back, and the WeChat login from the own row.
# For every action whose first answer was spoiled (a late one is only late) the game logs the failure
# once with the action's name and asks again or shows its tip; the game gets to its game over, both
# ledgers agree to the fen with nothing left unconfirmed, and the weekly list is filled in the end.
# usage: faulty_network.sh GAME SERVER REPO_DIR OUT_DIR
set -euo pipefail
game=$1
server_bin=$2
repo=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
. "$repo/tests/e2e/own_server.sh"
relay_pid=
stop_relay() {
    if [ -n "$relay_pid" ]; then
        kill "$relay_pid" 2>/dev/null || true
        wait "$relay_pid" 2>/dev/null || true
    fi
    relay_pid=
}
trap 'stop_relay; stop_own_server || true' EXIT
fail() {
    echo "faulty_network: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 60 "$2" >&2
    exit 1
}
# start_relay NAME SEED: a relay in front of the server; sets RELAY_URL.
start_relay() {
    rm -f "$out/$1.port"
    python3 "$repo/tests/e2e/fault_relay.py" "$SERVER_URL" "$out/$1.port" "$out/$1.counts.json" "$2" 2 &
    relay_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$out/$1.port" ] && break
        sleep 0.05
    done
    [ -s "$out/$1.port" ] || fail "the relay did not start"
    RELAY_URL="http://127.0.0.1:$(cat "$out/$1.port")/api"
}
# check_actions NAME LOG: every spoiled action failed once in the log and was asked again (or tipped).
check_actions() {
    python3 - "$out/$1.counts.json" "$2" <<'PY'
import json, sys
counts = json.load(open(sys.argv[1], encoding="utf-8"))
log = open(sys.argv[2], encoding="utf-8").read().splitlines()
problems = []
for action, entry in sorted(counts.items()):
    failures = sum(1 for l in log if l.startswith(f"[warning] action:{action}, errorMsg:"))
    if entry["fault"] == "delay":
        if failures:
            problems.append(f"{action}: a late answer was taken as a failure")
        continue
    # A connection dropped without a word may be retried by the HTTP layer itself when it had been
    # reused (the game then never sees the failure); every other spoiled answer fails exactly once.
    allowed = (0, 1) if entry["fault"] == "drop" else (1,)
    if failures not in allowed:
        problems.append(f"{action}: {failures} failures logged for one spoiled answer ({entry['fault']})")
    if entry["requests"] < 2:
        problems.append(f"{action}: asked once, its {entry['fault']} answer left it dead")
print("\n".join(f"  {a}: {e['requests']} requests, first answer {e['fault']}" for a, e in sorted(counts.items())))
if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit(1)
PY
}

# Uploaded bests rank; the simulated WeChat proves its logins with a key of this run's server.
wechat_key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '{"rankUnverifiedScores": true, "wechatProofKey": "%s"}\n' "$wechat_key" >"$out/server.json"
start_own_server "$server_bin" "$out" --config "$out/server.json" --demo-players 120
trap 'stop_relay; stop_own_server || true' EXIT  # the server's own trap is replaced: both are ended

# Run 1: a game of the cash edition.
start_relay play 7
log=$out/play.log
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --headless --host sim --edition cash \
    --data-dir "$out/play-data" --seed 5 --fixed-dt 0.0166667 --server "$RELAY_URL" --sim-wechat-key "$wechat_key" \
    --time-host "$SERVER_URL/" --autoplay --autoplay-games 1 --autoplay-careless-after 15 >"$log" 2>&1 ||
    fail "the game failed" "$log"
stop_relay
grep -q 'autoplay: stopped' "$log" && fail "the self-driven player stopped" "$log"
grep -qF 'autoplay: done after 1 finished game(s)' "$log" || fail "the game did not reach its game over" "$log"
echo "run 1 (a game):"
check_actions play "$log" || fail "an action stayed dead" "$log"
for action in login getPlayerData serverTimeStamp updatePlayerData getWithdrawConfig; do
    python3 -c 'import json,sys; sys.exit(0 if sys.argv[2] in json.load(open(sys.argv[1])) else 1)' \
        "$out/play.counts.json" "$action" || fail "$action never went through the relay" "$log"
done

# Run 2: the leaderboards.
start_relay ranks 12
. "$repo/scripts/rank_server.sh"
rank_seed_record "$out/rank-data" '{"tutorialStep":4,"isAgreePrivacy":true,"bestScore":25000,"weeklyBest":25000}'
rlog=$out/ranks.log
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --headless --host sim --edition cash --seed 1 \
    --fixed-dt 0.0166667 --log-answer-chars 200000 --data-dir "$out/rank-data" --server "$RELAY_URL" \
    --sim-wechat-key "$wechat_key" \
    --time-host "$SERVER_URL/" --input-script "$repo/tests/e2e/data/rank-week1.txt" --quit-after 16 \
    --screenshot-at "5.0:$out/board-after-failure.png" >"$rlog" 2>&1 || fail "the game failed" "$rlog"
stop_relay
echo "run 2 (the leaderboards):"
check_actions ranks "$rlog" || fail "an action stayed dead" "$rlog"
python3 - "$out/ranks.counts.json" "$rlog" <<'PY' || fail "the leaderboard stayed dead" "$rlog"
import json, sys
counts = json.load(open(sys.argv[1], encoding="utf-8"))
log = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert "rankGet" in counts, "no page was asked for"
# A page the game saw fail is told to the player (the tab shows the network tip); the own entry alone
# (the rank button's line) is asked again.
failed = sum(1 for l in log if l.startswith("[warning] action:rankGet, errorMsg:"))
told = sum(1 for l in log if "leaderboard: page" in l and "not received" in l)
asked_again = sum(1 for l in log if "RqServerHelper: rankGet failed; asking again" in l)
assert told + asked_again >= failed, "no word of the failed page"
pages = [json.loads(l.split("data:", 1)[1]) for l in log if l.startswith("[info] action:rankGet, data:{")]
weekly = [p for p in pages if len(p.get("data", [])) == 50]
assert weekly, "the weekly list was never filled"
PY

# The ledgers of run 1: the server holds every credit, the game nothing unconfirmed.
stop_own_server || true
python3 - "$out/play-data/save.db" "$SERVER_DB" "$log" <<'PY' || fail "ledgers disagree" "$log"
import json, re, sqlite3, sys
game_db, server_db, log = sys.argv[1:4]
row = sqlite3.connect(game_db).execute("SELECT value FROM records WHERE key = 'UserGameData'").fetchone()
user = json.loads(row[0])
credited = [int(m.group(1)) for m in re.finditer(r"red envelope: credited (\d+) fen", open(log, encoding="utf-8").read())]
assert sum(credited) == user["totalCash"], ("credits", credited, user["totalCash"])
assert user["unsentCash"] == 0 and user["unsentVideos"] == 0, ("unconfirmed", user["unsentCash"], user["unsentVideos"])
cash, videos = sqlite3.connect(server_db).execute(
    "SELECT totalcash, videonum FROM players WHERE id = ?", (user["playerId"],)).fetchone()
assert cash == user["totalCash"], ("server balance", cash, user["totalCash"])
assert videos == user["videoNum"], ("server videos", videos, user["videoNum"])
print(f"ledgers: {cash} fen and {videos} videos on both sides")
PY
echo "faulty network: every spoiled answer failed once and was asked again"
exit 0
