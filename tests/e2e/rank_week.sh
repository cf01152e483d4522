#!/usr/bin/env bash
# The leaderboards over a whole week against a lively reference server (its own database with 300 demo
# players, a free port, the cash edition, the simulated host). Week 1: the first opening shows the rules
# and no advert, the weekly list shows 50 entries in position order with medals, flipping back to a tab
# within 60 s asks nothing, and the WeChat login from the own row joins the weekly list. Then the server's
# clock moves past Sunday 24:00: the settlement notice shows the place, the reward is claimed once (a tap
# while the claim is out sends nothing; a repeated claim is refused with -6), the records popup and the
# server list it.
# usage: rank_week.sh GAME SERVER REPO_DIR OUT_DIR
set -euo pipefail
game=$1
server_bin=$2
repo=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
. "$repo/scripts/rank_server.sh"
trap rank_server_stop EXIT
fail() {
  echo "rank_week: $1" >&2
  [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 40 "$2" >&2
  exit 1
}
run() {
  local log=$1
  shift
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --headless --host sim --edition cash --seed 1 \
    --fixed-dt 0.0166667 --log-answer-chars 200000 --data-dir "$out/data" --server "http://127.0.0.1:$RANK_PORT/api" \
    --time-host "http://127.0.0.1:$RANK_PORT/" --sim-wechat-key "$wechat_key" "$@" >"$log" 2>&1 ||
    fail "the game failed: $*" "$log"
}
py() { python3 - "$@"; }
# Uploaded bests rank; the simulated WeChat proves its logins with a key of this run's server.
wechat_key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '{"rankUnverifiedScores": true, "wechatProofKey": "%s"}\n' "$wechat_key" >"$out/server.json"

# The player's prepared best is a record, not a replayed game: the server ranks uploaded bests here.
rank_server_start "$server_bin" "$out/server.db" "$out/server.log" --config "$out/server.json" --demo-players 300
rank_seed_record "$out/data" '{"tutorialStep":4,"isAgreePrivacy":true,"bestScore":25000,"weeklyBest":25000}'
run "$out/week1.log" --input-script "$repo/tests/e2e/data/rank-week1.txt" --quit-after 13 \
  --screenshot-at "4.2:$out/rules.png"

py "$out" <<'PY' || fail "week 1 checks failed" "$out/week1.log"
import json, sqlite3, sys
out = sys.argv[1]
log = open(out + "/week1.log", encoding="utf-8").read().splitlines()
pages = [json.loads(l.split("data:", 1)[1]) for l in log if l.startswith("[info] action:rankGet, data:")]
pages = [p for p in pages if "data" in p]
# Weekly, best, withdrawn; the weekly again within 60 s reuses its page; the binding asks for it again.
assert len(pages) == 4, f"{len(pages)} pages asked for"
weekly = pages[0]["data"]
assert len(weekly) == 50, len(weekly)
assert [e["rankIndex"] for e in weekly] == list(range(1, 51)), "not in position order"
assert all(weekly[i]["value"] >= weekly[i + 1]["value"] for i in range(49))
assert pages[0]["mine"]["rankIndex"] == 0, "a player without WeChat ranked on the weekly board"
mine = pages[3]["mine"]
assert mine["rankIndex"] > 0 and mine["value"] == 25000, f"the login did not join the weekly board: {mine}"
events = [json.loads(l)["data"] for l in open(out + "/data/analytics.jsonl", encoding="utf-8")]
names = [e[0] for e in events]
assert "rank_trigger" in names and "rank_bundle" in names, names
# The first opening shows the rules and no interstitial.
assert not any("UI_Rank" in l for l in log), "an advert on the first opening"
record = json.loads(sqlite3.connect(out + "/data/save.db").execute(
    "SELECT value FROM records WHERE key = 'UserGameData'").fetchone()[0])
assert record["isOpenRank"] is True and record["openId"], record
print("week 1: weekly place", mine["rankIndex"])
open(out + "/place", "w").write(str(mine["rankIndex"]))
PY
rank_server_stop

monday=$(rank_next_monday 00:30)
rank_server_start "$server_bin" "$out/server.db" "$out/server.log" --config "$out/server.json" --clock-at "$monday"
run "$out/week2.log" --input-script "$repo/tests/e2e/data/rank-week2.txt" --quit-after 10 \
  --screenshot-at "4.3:$out/settlement.png"

# The server keeps its database to itself while it runs: stopped for the checks of its records, started
# again (the same moment of the week) for the repeated claim.
rank_server_stop
py "$out" <<'PY' || fail "week 2 checks failed" "$out/week2.log"
import json, sqlite3, sys
out = sys.argv[1]
place = int(open(out + "/place").read())
db = sqlite3.connect(out + "/server.db")
(player,) = db.execute("SELECT id FROM players WHERE channel != 'demo'").fetchone()
claims = db.execute("SELECT r.rank_index, r.cash FROM week_withdrawals w JOIN week_rewards r ON r.id = w.reward_id "
                    "WHERE w.player_id = ?", (player,)).fetchall()
assert len(claims) == 1, f"claims: {claims}"
assert claims[0][0] == place, f"claimed place {claims[0][0]}, ranked {place}"
(total_pay,) = db.execute("SELECT totalpay FROM players WHERE id = ?", (player,)).fetchone()
assert total_pay == claims[0][1], (total_pay, claims)
log = open(out + "/week2.log", encoding="utf-8").read()
sent = log.count("[info] action:weekRankWithdraw, data:")
assert sent == 1, f"{sent} claim answers: the tap during the claim sent a second one"
# The record button opens the withdrawal records, which list the claim (the only record of this player).
assert "[info] records: 1 lines" in log, "the records popup did not list the weekly claim"
record = json.loads(sqlite3.connect(out + "/data/save.db").execute(
    "SELECT value FROM records WHERE key = 'UserGameData'").fetchone()[0])
assert record["rankHistory"]["index"] == place and record["rankHistory"]["isShowSettlement"] is True, record
assert record["totalPay"] == total_pay, record
events = [json.loads(l)["data"] for l in open(out + "/data/analytics.jsonl", encoding="utf-8")]
# Place 9 is in the 4-10 bracket, tier 4 of the default brackets.
assert ["getCash", {"cash_situation": "rank", "cash_lv": 4}] in events, events
(open_id, date) = db.execute("SELECT p.openid, r.record_date FROM players p JOIN week_rewards r ON r.player_id = p.id "
                             "WHERE p.id = ?", (player,)).fetchone()
json.dump({"player": player, "place": place, "openid": open_id, "date": date, "total_pay": total_pay},
          open(out + "/claim.json", "w"))
PY
rank_server_start "$server_bin" "$out/server.db" "$out/server.log" --config "$out/server.json" --clock-at "$monday"
py "$out" "$RANK_PORT" <<'PY' || fail "the repeated claim checks failed" "$out/server.log"
import json, sqlite3, sys, urllib.request
out, port = sys.argv[1], sys.argv[2]
c = json.load(open(out + "/claim.json"))
player, place, open_id, date, total_pay = c["player"], c["place"], c["openid"], c["date"], c["total_pay"]

# The player's own session, kept by the game in its preference store.
(token,) = sqlite3.connect(out + "/data/save.db").execute(
    "SELECT value FROM preferences WHERE key = 'serverSession'").fetchone()

def call(body, session=token):
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api", json.dumps(body).encode(), method="POST")
    if session:
        request.add_header("Authorization", "Bearer " + session)
    return json.load(urllib.request.urlopen(request, timeout=5))
claim = {"action": "weekRankWithdraw", "playerid": player, "openid": open_id, "packagename": "com.orvo.honeycomb",
         "rankName": "weeklyBestScore", "rankIndex": place, "recordDate": date}
assert call(claim, session=None)["ec"] == -102, "a claim without the player's session was not refused"
again = call(claim)
assert again["ec"] == -6, again
records = call({"action": "weekRankWithdrawRecord", "playerid": player})
assert [(r["rankName"], r["rankIndex"]) for r in records["data"]] == [("weeklyBestScore", place)], records
print("week 2: place", place, "claimed once,", total_pay, "fen")
PY
echo "rank_week: passed"
