#!/usr/bin/env bash
# Screenshots of the leaderboard screens against a lively reference server: a temporary database with
# 300 demo players on a free port, the cash edition and the simulated host. Week 1: the rules and
# rewards tabs, the three lists logged out, the weekly list logged in. Then the server's clock moves to
# next Monday 00:30 and week 2 shows the settlement notice, the claimable reward, the claim and this
# week's place. Writes out/rank_shots/*.png (and the logs beside them).
# usage: scripts/rank_shots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bin="$build_dir/bin"
out="$PWD/out/rank_shots"
rm -rf "$out"
mkdir -p "$out"
. scripts/rank_server.sh
trap rank_server_stop EXIT
# Uploaded bests rank; the simulated WeChat proves its logins with a key of this run's server.
wechat_key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
(umask 077 && printf '{"rankUnverifiedScores": true, "wechatProofKey": "%s"}\n' "$wechat_key" >"$out/server.json")

game() {
  local log=$1
  shift
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/honeycomb" --headless --host sim --edition cash --seed 1 \
    --fixed-dt 0.0166667 --data-dir "$out/data" --server "http://127.0.0.1:$RANK_PORT/api" \
    --time-host "http://127.0.0.1:$RANK_PORT/" --sim-wechat-key "$wechat_key" "$@" >"$log" 2>&1
}

rank_server_start "$bin/honeycomb-server" "$out/server.db" "$out/server.log" --config "$out/server.json" --demo-players 300
rank_seed_record "$out/data" '{"tutorialStep":4,"isAgreePrivacy":true,"bestScore":25000,"weeklyBest":25000}'
game "$out/week1.log" --input-script tests/e2e/data/rank-week1.txt --quit-after 13 \
  --screenshot-at "2.6:$out/00_start.png" --screenshot-at "4.2:$out/01_rules.png" \
  --screenshot-at "5.3:$out/02_rewards.png" --screenshot-at "6.8:$out/03_weekly_logged_out.png" \
  --screenshot-at "8.0:$out/04_best.png" --screenshot-at "9.3:$out/05_withdrawn.png" \
  --screenshot-at "12.6:$out/06_weekly_logged_in.png"
rank_server_stop

rank_server_start "$bin/honeycomb-server" "$out/server.db" "$out/server.log" --config "$out/server.json" --clock-at "$(rank_next_monday 00:30)"
game "$out/week2.log" --input-script tests/e2e/data/rank-week2.txt --quit-after 10 \
  --screenshot-at "4.3:$out/07_settlement.png" --screenshot-at "5.7:$out/08_reward_claimable.png" \
  --screenshot-at "6.5:$out/09_claim.png" --screenshot-at "7.1:$out/10_this_week.png" \
  --screenshot-at "9.5:$out/11_records.png"
game "$out/game.log" --scene game --quit-after 3 --screenshot-at "2.5:$out/12_in_game.png"
echo "rank shots: $(ls "$out"/*.png | wc -l) screenshots in $out"
