#pragma once
// One weekly-leaderboard reward of the player ("getWeekRankCanWithdrawData").

#include "engine/store/Record.h"

#include <string>

namespace Puzzle {

struct WeeklyRewardData {
    std::string rankName;
    /// The position reached.
    int rankIndex = 0;
    /// The score reached.
    int rankValue = 0;
    /// Reward in fen (the answer's "cash").
    int reward = 0;
    /// The week's record date as the server wrote it; sent back unchanged when claiming.
    std::string recordDate;
    /// Last moment the reward can be claimed, in the server's date-time text (the answer's "validDay").
    std::string validDate;
    /// Claimable now.
    bool isValid = false;

    HONEYCOMB_RECORD(WeeklyRewardData, rankName, rankIndex, rankValue, reward, recordDate, validDate, isValid)
};

}  // namespace Puzzle
