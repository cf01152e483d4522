#!/bin/sh
# Leaving the app saves the unfinished game and a later run resumes it exactly. A player past the
# tutorial starts a fresh game, which is ended by SIGTERM; the record written then holds the offered
# pieces. With a few cells, a score and a streak (with its run of non-clearing placements) added to it, a second run with another seed resumes it
# and ends at the end of its scripted time: the record written then is the same game.
# usage: session_leave_and_resume.sh GAME OUT_DIR
set -u
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
data="$out/data"
db="$data/save.db"

"$game" --headless --data-dir "$data" --scene game --seed 3 --fixed-dt 0.02 --quit-after 0.1 \
    >"$out/first.log" 2>&1 || { echo "first run failed" >&2; cat "$out/first.log" >&2; exit 1; }
python3 - "$db" <<'PY' || exit 1
import json, sqlite3, sys
con = sqlite3.connect(sys.argv[1])
user = json.loads(con.execute("SELECT value FROM records WHERE key = 'UserGameData'").fetchone()[0])
user["tutorialStep"] = 4
con.execute("UPDATE records SET value = ? WHERE key = 'UserGameData'", (json.dumps(user),))
con.execute("DELETE FROM records WHERE key = 'GameSaveData'")
con.commit()
PY

# A fresh game, ended by SIGTERM.
"$game" --headless --data-dir "$data" --scene game --seed 11 --fixed-dt 0.02 >"$out/term.log" 2>&1 &
pid=$!
sleep 2
kill -TERM "$pid"
wait "$pid" || { echo "the game did not end cleanly on SIGTERM" >&2; cat "$out/term.log" >&2; exit 1; }
grep -q '"app_end"' "$data/analytics.jsonl" || { echo "no app_end at SIGTERM" >&2; exit 1; }

python3 - "$db" "$out/left.json" <<'PY' || exit 1
import json, sqlite3, sys
con = sqlite3.connect(sys.argv[1])
row = con.execute("SELECT value FROM records WHERE key = 'GameSaveData'").fetchone()
if row is None:
    sys.exit("no unfinished game saved at SIGTERM")
record = json.loads(row[0])
if len(record["groupData"]) != 3 or record["gameProcess"] != 1:
    sys.exit("the saved game has %d pieces, process %s" % (len(record["groupData"]), record["gameProcess"]))
# A game in progress: a few cells, a score and a streak.
record["gridData"] = [{"id": 0, "colorType": 1}, {"id": 30, "colorType": 3}, {"id": 60, "colorType": 4}]
record["curScore"] = 77
record["continueCrush"] = 2
record["noCrushCount"] = 2
con.execute("UPDATE records SET value = ? WHERE key = 'GameSaveData'", (json.dumps(record),))
con.commit()
json.dump(record, open(sys.argv[2], "w"))
PY

"$game" --headless --data-dir "$data" --scene game --seed 99 --fixed-dt 0.02 --quit-after 0.5 \
    --screenshot-at "0.4:$out/resumed.png" >"$out/resume.log" 2>&1 ||
    { echo "resume run failed" >&2; cat "$out/resume.log" >&2; exit 1; }
python3 - "$db" "$out/left.json" <<'PY' || exit 1
import json, sqlite3, sys
left = json.load(open(sys.argv[2]))
now = json.loads(sqlite3.connect(sys.argv[1]).execute(
    "SELECT value FROM records WHERE key = 'GameSaveData'").fetchone()[0])
for key in ("gridData", "groupData", "curScore", "continueCrush", "noCrushCount", "isRevival",
            "gameProcess"):
    if now[key] != left[key]:
        sys.exit("resumed game differs in %s: %s, left with %s" % (key, now[key], left[key]))
PY
echo "resumed: $out/resumed.png"
