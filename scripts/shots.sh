#!/usr/bin/env bash
# The screenshots of the game's screens, into out/shots/ (see docs/screenshots.md for the list):
#   - the screens the self-driven player passes: start screen, the three tutorial steps, a combo pop-up,
#     the revival offer (made reachable for this run by --revival-limits 0:0), game over, settings;
#   - the start screen and the board at 450x800, 720x1280, 1080x2400 and 1100x620 with the banner (sizes/);
#   - the small dialogs and responses: restart question, quit question, the toast of a start without the
#     agreement, the agreement page, sound off, a refused drop, a refreshed set (dialogs/);
#   - the board with every block kind, in grey, to check that kinds differ without colour (grey/).
#   - from a cash-edition run against a reference server of its own (free loopback port, fresh database in
#     out/cash/): the first-game red envelope (09_first_envelope) and the online red-envelope popup
#     (10_red_envelope).
# Every run here has a data folder of its own under out/shots-work/ and out/cash/: out/data, the saves
# of `make run`, stays as it is.
# usage: scripts/shots.sh [BUILD_DIR]   (OUT_DIR chooses another folder than out/)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
game="$build_dir/bin/honeycomb"
out=${OUT_DIR:-out}
work="$out/shots-work"
rm -rf "$work" "$out/shots"
mkdir -p "$work" "$out/shots/sizes" "$out/shots/dialogs" "$out/shots/grey"
scripts/autoplay.sh "$build_dir" "$work/autoplay" --autoplay-games 1 --autoplay-careless-after 14 \
  --revival-limits 0:0
cp "$work/autoplay/shots/"*.png "$out/shots/"

# shot NAME DATA_DIR SECONDS [GAME_FLAGS...]: one seeded headless run, a screenshot at SECONDS.
shot() {
  local name=$1 data=$2 at=$3
  shift 3
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --headless --seed 1 --fixed-dt 0.0166667 \
    --data-dir "$data" --quit-after "$(python3 -c "print($at + 0.1)")" --screenshot-at "$at:$out/shots/$name.png" \
    "$@" >"$work/$(basename "$name").log" 2>&1 || { echo "shots: $name failed, see $work" >&2; exit 1; }
}
# script NAME LINES...: an input script file from its lines.
script() {
  local file="$work/$1.txt"
  shift
  printf '%s\n' "$@" >"$file"
  echo "$file"
}

# A player past the tutorial, the game left by the self-driven player (a later launch: the banner shows).
played="$work/played"
cp -r "$work/autoplay/data" "$played"
for size in 450x800 720x1280 1080x2400 1100x620; do
  cp -r "$played" "$work/size-$size"
  shot "sizes/start_$size" "$work/size-$size" 1.5 --size "$size" --edition cash
  shot "sizes/game_$size" "$work/size-$size" 1.5 --size "$size" --edition cash --scene game
done

fresh() { rm -rf "$work/$1"; mkdir -p "$work/$1"; echo "$work/$1"; }
copy() { rm -rf "$work/$1"; cp -r "$played" "$work/$1"; echo "$work/$1"; }
# Start without ticking the agreement: the toast says why nothing happens.
shot dialogs/toast_agreement "$(fresh toast)" 1.4 --input-script "$(script toast '0.8 down 360 980' '0.85 up 360 980')"
# The agreement page of the simulated phone, from the start screen's link.
shot dialogs/agreement_page "$(fresh page)" 1.4 --input-script "$(script page '0.8 down 385 1184' '0.85 up 385 1184')"
# Settings -> 重新开始 asks first (no host: no advert over the dialog).
shot dialogs/restart_question "$(copy restart)" 2.4 --host none --scene game \
  --input-script "$(script restart '0.8 down 62 70' '0.85 up 62 70' '1.6 down 228 865' '1.65 up 228 865')"
# Settings with the music switched off: the switch, its word and the row's icon follow.
shot dialogs/settings_music_off "$(copy music)" 2.2 --host none --scene game \
  --input-script "$(script music '0.8 down 62 70' '0.85 up 62 70' '1.6 down 542 375' '1.65 up 542 375')"
# The back key with nothing open: the phone asks whether to quit.
shot dialogs/quit_question "$(copy quit)" 1.4 --scene game --input-script "$(script quit '0.8 key back')"
# The same without a host: the game asks itself.
shot dialogs/quit_question_no_host "$(copy quitnone)" 1.6 --host none --scene game \
  --input-script "$(script quitnone '0.8 key back')"
# A piece dropped where it does not fit shakes in its slot.
shot dialogs/refused_drop "$(copy refused)" 1.45 --host none --scene game \
  --input-script "$(script refused '0.6 drag 360 1000 360 150 0.4 24')"
# 换一批: the new set grows into the slots.
shot dialogs/refresh "$(copy refresh)" 1.0 --host none --scene game \
  --input-script "$(script refresh '0.8 down 666 798' '0.85 up 666 798')"

# Every block kind on the board, in grey.
grey="$(copy grey)"
python3 - "$grey/save.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
save = json.loads(db.execute("SELECT value FROM records WHERE key = 'GameSaveData'").fetchone()[0])
# Five rows of cells, one kind per column run, none of them a full line.
save["gridData"] = [{"id": i, "colorType": (i // 2) % 5} for i in range(4, 40) if i % 7 != 3]
save["gameProcess"] = 1
db.execute("UPDATE records SET value = ? WHERE key = 'GameSaveData'", (json.dumps(save),))
db.commit()
PY
shot grey/board_grey "$grey" 1.2 --host none --scene game --greyscale-shots
cp -r "$played" "$work/colour" && python3 - "$work/colour/save.db" "$grey/save.db" <<'PY'
import sqlite3, sys
src = sqlite3.connect(sys.argv[2]).execute("SELECT value FROM records WHERE key = 'GameSaveData'").fetchone()[0]
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE records SET value = ? WHERE key = 'GameSaveData'", (src,))
db.commit()
PY
shot grey/board_colour "$work/colour" 1.2 --host none --scene game

cash="$out/cash"
rm -rf "$cash"
mkdir -p "$cash"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build_dir/bin/honeycomb-server" --host 127.0.0.1 --port "$port" --db "$cash/server.db" >"$cash/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
scripts/autoplay.sh "$build_dir" "$cash" --edition cash --server "http://127.0.0.1:$port/api" \
  --time-host "http://127.0.0.1:$port/" --autoplay-games 1 --autoplay-careless-after 14
cp "$cash/shots/09_first_envelope.png" "$cash/shots/10_red_envelope.png" "$out/shots/"
echo "shots: the cash edition's red envelopes copied into $out/shots/"

echo "shots: screenshots in $out/shots (sizes/, dialogs/, grey/ and the self-driven player's)"
