#!/usr/bin/env bash
# The screenshots of every game screen the self-driven player passes, into out/shots/: start screen, the
# three tutorial steps, a combo pop-up, the revival offer (made reachable for this run by
# --revival-limits 0:0), the game-over screen and the settings dialog.
# usage: scripts/shots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scripts/autoplay.sh "$build_dir" out --autoplay-games 1 --autoplay-careless-after 14 --revival-limits 0:0
