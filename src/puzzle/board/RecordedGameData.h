#pragma once
// The recorded games kept for the player's bests (store key "RecordedGameData"): the move logs of the
// game that set the lifetime best and of the one that set the weekly best, each with its score.
// `honeycomb --export-best FILE` writes the lifetime one out; `--replay FILE` plays one back.

#include <string>

#include "engine/store/Record.h"
#include "framework/DataBase.h"

namespace Puzzle {

struct RecordedGameData : OrvoFramework::DataBase {
    int bestScore = 0;
    /// Move log (rules::MoveLog text) of the best game; empty when it was not recorded.
    std::string bestLog;
    int weeklyBestScore = 0;
    std::string weeklyBestLog;

    HONEYCOMB_RECORD(RecordedGameData, bestScore, bestLog, weeklyBestScore, weeklyBestLog)
};

}  // namespace Puzzle
