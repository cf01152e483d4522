#pragma once
// One past weekly-reward claim ("weekRankWithdrawRecord"), listed by the withdrawal records popup.

#include "engine/store/Record.h"

#include <string>

namespace Puzzle {

struct WeeklyWithdrawRecord {
    int orderId = 0;
    /// Processing status as the server reports it.
    int status = 0;
    std::string rankName;
    int rankIndex = 0;
    /// Amount in fen.
    int cash = 0;
    std::string recordDate;
    std::string insertTime;

    HONEYCOMB_RECORD(WeeklyWithdrawRecord, orderId, status, rankName, rankIndex, cash, recordDate, insertTime)
};

}  // namespace Puzzle
