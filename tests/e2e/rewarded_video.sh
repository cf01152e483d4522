#!/bin/sh
# The simulated phone host's rewarded video, driven by --debug-video-at: a screenshot while it plays
# differs from the same moment without it; watched to the end and then closed, the reward is granted
# exactly once; closed early, never (not even later).
# usage: rewarded_video.sh GAME DATA_DIR OUT_DIR
set -u
game=$1
data=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "$1" >&2
    [ -f "$2" ] && cat "$2" >&2
    exit 1
}
# run LOG ARGS...: a seeded fixed-step headless run with the simulated host; its output goes to LOG.
run() {
    log=$1
    shift
    "$game" --headless --host sim --edition cash --data-dir "$out/data" --seed 1 --fixed-dt 0.0166667 \
        --quit-after 6.5 "$@" >"$log" 2>&1 || fail "run failed: $*" "$log"
}
count() { grep -cF "$1" "$2"; }
line_of() { grep -nF "$1" "$2" | head -n 1 | cut -d: -f1; }

watched=$out/watched.log
run "$watched" --debug-video-at 0.3 --input-script "$data/video-close-after-end.txt" \
    --screenshot-at "2.0:$out/playing.png"
[ -s "$out/playing.png" ] || fail "no screenshot $out/playing.png" "$watched"
[ "$(count 'sim host: showing Video ad (Debug)' "$watched")" -eq 1 ] || fail "no rewarded video shown" "$watched"
[ "$(count 'debug video: reward granted' "$watched")" -eq 1 ] || fail "watched to the end: not one reward" "$watched"
[ "$(count 'sim host: Video ad closed' "$watched")" -eq 1 ] || fail "the close tap did not close it" "$watched"
[ "$(count 'closed before its end' "$watched")" -eq 0 ] || fail "closed before its end" "$watched"
shown=$(line_of 'showing Video ad' "$watched")
ended=$(line_of 'Video ad watched to the end' "$watched")
granted=$(line_of 'reward granted' "$watched")
closed=$(line_of 'Video ad closed' "$watched")
[ "$shown" -lt "$ended" ] && [ "$ended" -lt "$granted" ] && [ "$granted" -lt "$closed" ] ||
    fail "out of order: shown $shown, ended $ended, granted $granted, closed $closed" "$watched"

early=$out/early.log
run "$early" --debug-video-at 0.3 --input-script "$data/video-close-early.txt"
[ "$(count 'sim host: Video ad closed before its end' "$early")" -eq 1 ] || fail "not closed early" "$early"
[ "$(count 'reward granted' "$early")" -eq 0 ] || fail "closed early, yet rewarded" "$early"
[ "$(count 'watched to the end' "$early")" -eq 0 ] || fail "closed early, yet watched to the end" "$early"

# The overlay is on screen: the same moment without the video draws other pixels.
run "$out/still.log" --screenshot-at "2.0:$out/still.png"
cmp -s "$out/playing.png" "$out/still.png" && fail "the playing video changed nothing on screen" "$watched"
exit 0
