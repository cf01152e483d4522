#!/usr/bin/env bash
# One headless run of the self-driven player from a fresh data folder: the start screen, the tutorial and
# the games asked for, with screenshots of the screens it passes. Prints what happened and where the
# screenshots are.
# usage: scripts/autoplay.sh BUILD_DIR OUT_DIR [GAME_FLAGS...]
#   OUT_DIR gets data/ (the save store), shots/*.png and autoplay.log.
# The player runs with the simulated phone host unless HOST says otherwise (HOST=none), and closes its
# adverts as a player would.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
out=$2
shift 2
rm -rf "$out/data" "$out/shots"
mkdir -p "$out"
log="$out/autoplay.log"
status=0
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  "$build_dir/bin/honeycomb" --headless --host "${HOST:-sim}" --seed "${SEED:-1}" --fixed-dt 0.0166667 \
  --data-dir "$out/data" --autoplay --shots "$out/shots" "$@" >"$log" 2>&1 || status=$?
grep -E 'autoplay: (tutorial over|game [0-9]+ (started|over|resumed)|revival|leaving|done|stopped)' "$log" |
  sed 's/^\[[a-z]*\] /  /' || true
if [ "$status" -ne 0 ] || grep -q 'autoplay: stopped' "$log"; then
  echo "autoplay: the run did not finish as planned (exit $status); see $log" >&2
  exit 1
fi
echo "autoplay: screenshots in $out/shots:"
ls "$out/shots" | sed 's/^/  /'
echo "autoplay: full log in $log"
