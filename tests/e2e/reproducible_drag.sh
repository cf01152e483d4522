#!/bin/sh
# A scripted drag on the board, run twice from fresh data with the same seed and fixed step, draws the
# same pixels; and the drag really moved a piece (the frame differs from one without input).
# usage: reproducible_drag.sh GAME SCRIPT OUT_DIR
set -u
game=$1
script=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
run() {
    name=$1
    shift
    "$game" --headless --scene game --data-dir "$out/data-$name" --seed 1 --fixed-dt 0.0166667 --quit-after 1.5 "$@" >/dev/null 2>&1 ||
        { echo "run failed: $*" >&2; exit 1; }
}
run first --input-script "$script" --screenshot-at "1.0:$out/first.png"
run second --input-script "$script" --screenshot-at "1.0:$out/second.png"
run still --screenshot-at "1.0:$out/still.png"
cmp -s "$out/first.png" "$out/second.png" || { echo "the same run drew different pixels" >&2; exit 1; }
if cmp -s "$out/first.png" "$out/still.png"; then
    echo "the scripted drag changed nothing on screen" >&2
    exit 1
fi
exit 0
