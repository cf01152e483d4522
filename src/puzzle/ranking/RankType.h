#pragma once
// The three server leaderboards. RankManager::GetRankName gives the name each is sent under.

namespace Puzzle {

enum class RankType {
    WEEKLY = 0,      ///< best score of the current week ("weeklyBestScore")
    BEST_SCORE = 1,  ///< best score ever ("bestScore")
    WITH_DRAW = 2,   ///< total cash withdrawn, in fen ("totalPay")
};

}  // namespace Puzzle
