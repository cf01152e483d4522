#!/usr/bin/env bash
# Screenshots of the cash edition's withdraw screens with sample values (see src/app/CashGallery.h) into
# out/shots/: the withdraw panel with a withdrawn, a ready and a locked tier, its withdrawal animation,
# the rules popup and the records popup with tier and weekly-reward lines. No game server is needed: the
# run points at a closed port, and the sample values stay in memory.
# usage: scripts/cash-shots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
out=${2:-out}
mkdir -p "$out/shots"
# A data folder of its own (never out/data, the saves of `make run`).
data="$out/cash-shots-work"
rm -rf "$data"
mkdir -p "$data"
shots="$out/shots"
# The panel asks for its interstitial once it has opened; the player closes it.
printf '2.7 down 640 48\n2.75 up 640 48\n' >"$data/input.txt"
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  "$build_dir/bin/honeycomb" --headless --host sim --edition cash --scene game --seed 1 --fixed-dt 0.0166667 \
  --data-dir "$data" --server http://127.0.0.1:1/api --time-host http://127.0.0.1:1/ --cash-gallery \
  --input-script "$data/input.txt" \
  --screenshot-at "3.0:$shots/20_withdraw_panel.png" --screenshot-at "3.8:$shots/21_withdraw_animation.png" \
  --screenshot-at "6.0:$shots/22_withdraw_rules.png" --screenshot-at "8.5:$shots/23_withdraw_records.png" \
  --quit-after 9 >"$out/cash-shots.log" 2>&1
echo "cash shots: $(ls "$shots"/2[0-3]_*.png | tr '\n' ' ')"
