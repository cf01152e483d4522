#pragma once
// The player's last settled weekly ranking, kept inside the player record.

#include "engine/store/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Puzzle {

struct RankHistory {
    /// Leaderboard name of the last settled ranking; absent until the server sends one.
    std::optional<std::string> rankName;
    /// The player's place in it.
    int index = 0;
    /// The week date of that ranking as the server sent it: DateTime ticks (100 ns since 0001-01-01),
    /// local time. 0 is 0001-01-01 00:00.
    int64_t recordDate = 0;
    /// The settlement notice for this ranking has been shown; cleared when a new date arrives.
    bool isShowSettlement = true;

    HONEYCOMB_RECORD(RankHistory, rankName, index, recordDate, isShowSettlement)
};

}  // namespace Puzzle
