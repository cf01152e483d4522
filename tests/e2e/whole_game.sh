#!/bin/sh
# A whole game played by the self-driven player from a fresh data folder: the start screen, the three
# tutorial steps (finger guide shown, a wrong drop refused, the board empty with score 0 after the last),
# a game until no piece fits and its game-over screen, then the next game, left unfinished at quit. A
# second run on the same data folder must resume that game with the same cells, pieces, score and streak.
# Asserts on the log lines of the player and the game and on the records of the save store; the
# screenshots stay in OUT_DIR/shots as the test's output.
# usage: whole_game.sh GAME OUT_DIR
set -u
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
data="$out/data"

fail() {
    echo "whole_game: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 60 "$2" >&2
    exit 1
}
# run LOG ARGS...: a seeded fixed-step headless run of the self-driven player; output to LOG.
run() {
    log=$1
    shift
    "$game" --headless --host sim --data-dir "$data" --seed 5 --fixed-dt 0.0166667 --autoplay "$@" \
        >"$log" 2>&1 || fail "run failed (exit $?): $*" "$log"
}
has() { grep -qF "$1" "$2" || fail "missing in $2: $1" "$2"; }
count() { grep -cF "$1" "$2"; }
# record KEY EXPR: a value of a record in the save store (EXPR is a Python expression over `r`).
record() {
    python3 -c 'import json,sqlite3,sys
db=sqlite3.connect(sys.argv[1])
row=db.execute("select value from records where key=?",(sys.argv[2],)).fetchone()
r=json.loads(row[0]) if row else None
print(eval(sys.argv[3]))' "$data/save.db" "$1" "$2"
}

first=$out/first.log
run "$first" --autoplay-games 1 --autoplay-careless-after 10 --autoplay-extra-moves 3 --shots "$out/shots"
grep -q '\[error\]' "$first" && fail "errors logged in the first run" "$first"
has "autoplay: agreement box ticked" "$first"
has "autoplay: start pressed" "$first"
for step in 1 2 3; do
    has "autoplay: tutorial step $step: finger guide shown" "$first"
    has "autoplay: tutorial step $step done" "$first"
done
has "autoplay: tutorial step 1: wrong drop refused, finger guide shown again" "$first"
has "autoplay: tutorial over: board empty (0 blocks), score 0" "$first"
has "autoplay: game 1 started: cells none |" "$first"
over=$(grep -o 'autoplay: game 1 over, score [0-9]*, lines [0-9]*, placements [0-9]*' "$first")
[ -n "$over" ] || fail "game 1 did not reach its game-over screen" "$first"
has "autoplay: 再来一局 pressed" "$first"
has "autoplay: game 2 started: cells none |" "$first"
has "autoplay: leaving the game unfinished:" "$first"
# The lost game's score is the best score now; the tutorial is done; two games were started.
score=$(echo "$over" | sed 's/.*score \([0-9]*\),.*/\1/')
[ "$(record UserGameData 'r["bestScore"]')" = "$score" ] || fail "best score is not game 1's $score" "$first"
[ "$(record UserGameData 'r["tutorialStep"]')" -gt 3 ] || fail "tutorial not recorded as done" "$first"
[ "$(record UserGameData 'r["gameCount"]')" -ge 2 ] || fail "the next game was not counted" "$first"
# The unfinished game as saved at quit is the board the player left.
left=$(grep -o 'autoplay: leaving the game unfinished: .*' "$first" | sed 's/^autoplay: leaving the game unfinished: //')
slots=$(echo "$left" | sed 's/.*| pieces \(.*\) | score.*/\1/' | wc -w)
saved=$(SLOTS=$slots record GameSaveData '"cells "+(" ".join("%d:%d"%(g["id"],g["colorType"]) for g in r["gridData"]) or "none")+" | pieces "+" ".join(next(("%d:%d:%d"%(i,g["id"],g["colorType"]) for g in r["groupData"] if g["index"]==i),"%d:-"%i) for i in range(int(__import__("os").environ["SLOTS"])))+" | score %d streak %d"%(r["curScore"],r["continueCrush"])')
[ "$left" = "$saved" ] || fail "saved game differs from the board left: saved '$saved', left '$left'" "$first"
[ "$(record GameSaveData 'r["gameProcess"]')" = "1" ] || fail "the unfinished game is not in play" "$first"
for shot in 01_start_screen 02_tutorial_step1 03_tutorial_step2 04_tutorial_step3 05_game_combo 07_game_over \
    08_settings; do
    [ -s "$out/shots/$shot.png" ] || echo "whole_game: note: no screenshot $shot (the run did not pass that screen)"
done

# Second run: the same data folder; the start screen remembers the agreement, the game resumes as left.
second=$out/second.log
run "$second" --autoplay-games 0 --autoplay-extra-moves 1
grep -q '\[error\]' "$second" && fail "errors logged in the second run" "$second"
[ "$(count "autoplay: agreement box ticked" "$second")" -eq 0 ] || fail "agreement asked again" "$second"
[ "$(count "autoplay: tutorial step" "$second")" -eq 0 ] || fail "tutorial shown again" "$second"
resumed=$(grep -o 'autoplay: game 1 resumed: .*' "$second" | sed 's/^autoplay: game 1 resumed: //')
[ "$resumed" = "$left" ] || fail "resumed game differs: resumed '$resumed', left '$left'" "$second"
echo "whole_game: ok: $over; resumed: $resumed"
