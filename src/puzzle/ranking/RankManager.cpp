#include "puzzle/ranking/RankManager.h"

namespace Puzzle {

std::string RankManager::GetRankName(RankType type) {
    switch (type) {
        case RankType::BEST_SCORE:
            return "bestScore";
        case RankType::WITH_DRAW:
            return "totalPay";
        default:
            return kWeeklyRankName;
    }
}

const WeeklyRewardData* RankManager::MyReward() const {
    for (const WeeklyRewardData& reward : myRewards)
        if (reward.isValid) return &reward;
    return nullptr;
}

const WeeklyRankWithdrawConfig* RankManager::GetWeeklyRankWithdrawConfig(int index) const {
    auto found = weeklyRankConfigs.find(kWeeklyRankName);
    if (found == weeklyRankConfigs.end()) return nullptr;
    for (const WeeklyRankWithdrawConfig& bracket : found->second)
        if (bracket.startIndex <= index && index <= bracket.endIndex) return &bracket;
    return nullptr;
}

}  // namespace Puzzle
