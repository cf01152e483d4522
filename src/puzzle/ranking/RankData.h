#pragma once
// One leaderboard entry as the server sent it ("rankGet": the player's own entry or a page element).

#include "engine/store/Record.h"

#include <string>

namespace Puzzle {

struct RankData {
    int playerId = 0;
    /// A null nickname reads as "Player" followed by the player id; an absent one stays empty.
    std::string nickName;
    /// Address of the player's picture; may be empty.
    std::string avatarUrl;
    /// Position from 1; 0 or less means not ranked.
    int index = 0;
    /// The ranked value: a score, or for the withdrawn-total board an amount in fen.
    int value = 0;

    HONEYCOMB_RECORD(RankData, playerId, nickName, avatarUrl, index, value)
};

}  // namespace Puzzle
