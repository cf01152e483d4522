#!/bin/sh
# What the launcher leaves and where: a self-driven game writes its log to honeycomb.log in the data
# folder as well as to stderr; --export-best writes the best game without any display; a --replay
# without --data-dir plays in a temporary folder and deletes it at the end.
# usage: launcher_files.sh GAME OUT_DIR
set -u
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out/tmp"
fail() {
    echo "launcher_files: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 30 "$2" >&2
    exit 1
}

"$game" --headless --host sim --data-dir "$out/data" --seed 7 --fixed-dt 0.0166667 --autoplay \
    --autoplay-games 1 --autoplay-careless-after 10 >"$out/game.log" 2>&1 || fail "the game run failed" "$out/game.log"
grep -q 'autoplay: game 1 over' "$out/game.log" || fail "game 1 did not end" "$out/game.log"
[ -f "$out/data/honeycomb.log" ] || fail "no honeycomb.log in the data folder"
grep -q 'autoplay: game 1 over' "$out/data/honeycomb.log" || fail "honeycomb.log lacks the game's lines" "$out/data/honeycomb.log"

# No display at all: the export needs none.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --export-best "$out/best.txt" --data-dir "$out/data" \
    >"$out/export.log" 2>&1 || fail "--export-best without a display failed" "$out/export.log"
[ -s "$out/best.txt" ] || fail "--export-best wrote nothing" "$out/export.log"

TMPDIR="$out/tmp" "$game" --headless --host none --replay "$out/best.txt" --replay-speed 50 --fixed-dt 0.0166667 \
    >"$out/replay.log" 2>&1 || fail "the replay failed" "$out/replay.log"
left=$(ls -A "$out/tmp")
[ -z "$left" ] || fail "the replay left $left in the temporary folder" "$out/replay.log"
echo "launcher_files: log file, export without a display, replay folder deleted"
