#pragma once
// One reward bracket of a weekly leaderboard: the final positions startIndex..endIndex each earn `cash`.

#include "engine/store/Record.h"

#include <string>

namespace Puzzle {

struct WeeklyRankWithdrawConfig {
    /// The bracket's tier; picks its icon.
    int degree = 0;
    /// First and last position of the bracket, inclusive, from 1.
    int startIndex = 0;
    int endIndex = 0;
    /// Reward in fen.
    int cash = 0;
    std::string title;

    HONEYCOMB_RECORD(WeeklyRankWithdrawConfig, degree, startIndex, endIndex, cash, title)
};

}  // namespace Puzzle
