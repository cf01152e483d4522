#pragma once
// The remote game configuration record (store key "GameConfig"), held by GameConfigManager.

#include <string>
#include <vector>

#include "engine/store/Record.h"
#include "framework/DataBase.h"
#include "puzzle/board/BlockTypeData.h"

namespace Puzzle {

struct GameConfig : OrvoFramework::DataBase {
    /// Version of the configuration document last applied.
    std::string version = "0.0.0";
    /// Refresh items granted for one rewarded video.
    int videoForItemNum = 1;
    /// Refreshes usable in one game.
    int useItemLimitPerGame = 4;
    /// Show interstitial advertisements during play.
    bool enableGamingAd = false;
    /// Placements between two such advertisements.
    int gamingAdStepLimit = 25;
    /// The difficulty table, rows in ascending maxScore order.
    std::vector<BlockTypeData> diffCtrl;

    HONEYCOMB_RECORD(GameConfig, version, videoForItemNum, useItemLimitPerGame, enableGamingAd,
                     gamingAdStepLimit, diffCtrl)
};

}  // namespace Puzzle
