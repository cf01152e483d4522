#!/bin/sh
# `make shots` (scripts/shots.sh) writes its screenshots and leaves the saves of `make run` (OUT/data)
# as they were: a marker file there survives.
# usage: shots_keep_run_data.sh REPO BUILD_DIR OUT_DIR
set -u
repo=$1
build=$2
out=$3
rm -rf "$out"
mkdir -p "$out/data"
echo "the saves of make run" >"$out/data/marker"
OUT_DIR="$out" "$repo/scripts/shots.sh" "$build" >"$out/shots.log" 2>&1 || {
    tail -n 30 "$out/shots.log" >&2
    echo "shots_keep_run_data: scripts/shots.sh failed" >&2
    exit 1
}
[ -f "$out/data/marker" ] || { echo "shots_keep_run_data: the shots deleted $out/data" >&2; exit 1; }
[ -f "$out/shots/01_start_screen.png" ] || { echo "shots_keep_run_data: no screenshots in $out/shots" >&2; exit 1; }
echo "shots_keep_run_data: screenshots written, $out/data kept"
