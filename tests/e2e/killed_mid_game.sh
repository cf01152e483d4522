#!/bin/sh
# A phone that kills the game in the middle of play loses nothing: the self-driven player plays its first
# game (offline, seeded), the process is killed with SIGKILL a dozen placements in (no pause, no quit),
# and the next launch resumes the game at the score of the last placement the killed run showed.
# usage: killed_mid_game.sh GAME OUT_DIR
set -u
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
data="$out/data"
fail() {
    echo "killed_mid_game: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 40 "$2" >&2
    exit 1
}
first=$out/killed.log
"$game" --headless --host sim --data-dir "$data" --seed 5 --fixed-dt 0.0166667 --autoplay --autoplay-games 1 \
    --autoplay-careless-after 10 >"$first" 2>&1 &
pid=$!
# The placements of game 1 (after the tutorial) as the log shows them; the log is written line by line.
placements() { sed -n '/autoplay: game 1 started/,$p' "$first" | grep -c 'GameUIManager: score'; }
i=0
while [ "$(placements)" -lt 12 ]; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended before it could be killed" "$first"
    i=$((i + 1))
    [ "$i" -lt 6000 ] || { kill -9 "$pid"; fail "game 1 did not get going" "$first"; }
    sleep 0.005
done
kill -9 "$pid"
wait "$pid" 2>/dev/null
grep -q 'no move left' "$first" && fail "the game was over before the kill" "$first"
shown=$(grep -o 'GameUIManager: score [0-9]*' "$first" | tail -n 1 | sed 's/.* //')
[ -n "$shown" ] || fail "no score shown" "$first"

second=$out/relaunched.log
"$game" --headless --host sim --data-dir "$data" --seed 5 --fixed-dt 0.0166667 --autoplay --autoplay-games 0 \
    >"$second" 2>&1 || fail "the relaunch failed" "$second"
resumed=$(grep -o 'autoplay: game 1 resumed: .*' "$second" | sed 's/.*| score \([0-9]*\) streak.*/\1/')
[ -n "$resumed" ] || fail "the relaunch did not resume a game" "$second"
[ "$resumed" = "$shown" ] || fail "killed at score $shown, resumed at $resumed" "$second"
echo "killed_mid_game: killed after $(placements) placements at score $shown; resumed at $resumed"
