#pragma once
// The weekly-leaderboard state of the run: the reward brackets of each board and the player's weekly
// rewards, both as last received from the game server (RqServerHelper fills them), and the board names.
// Lives across scene changes; nothing here is persisted. Main thread only.

#include "framework/VelaSingleton.h"
#include "puzzle/ranking/RankType.h"
#include "puzzle/ranking/WeeklyRankWithdrawConfig.h"
#include "puzzle/ranking/WeeklyRewardData.h"

#include <map>
#include <string>
#include <vector>

namespace Puzzle {

class RankManager : public OrvoFramework::VelaSingleton<RankManager> {
public:
    /// The board whose brackets and rewards the weekly panel uses.
    static constexpr const char* kWeeklyRankName = "weeklyBestScore";

    /// Reward brackets per board name, each list in the server's order; empty until loaded.
    std::map<std::string, std::vector<WeeklyRankWithdrawConfig>> weeklyRankConfigs;
    /// The player's weekly rewards in the server's order, as last received.
    std::vector<WeeklyRewardData> myRewards;

    /// The name a board is sent under: "bestScore" for BEST_SCORE, "totalPay" for WITH_DRAW,
    /// "weeklyBestScore" for every other value.
    static std::string GetRankName(RankType type);

    /// The first reward in `myRewards` that is claimable now, or nullptr. The pointer lives until
    /// `myRewards` changes.
    const WeeklyRewardData* MyReward() const;
    /// The first bracket of the weekly board holding position `index`, or nullptr when none does or the
    /// brackets have not arrived.
    const WeeklyRankWithdrawConfig* GetWeeklyRankWithdrawConfig(int index) const;
};

}  // namespace Puzzle
