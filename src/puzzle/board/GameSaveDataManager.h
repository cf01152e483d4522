#pragma once
// Holder of the unfinished-game record. Before every save it captures the board (or, for a lost game,
// resets the record so that a lost game is never resumed).

#include "framework/DataSingleton.h"
#include "puzzle/board/GameSaveData.h"

namespace Puzzle {

class GameSaveDataManager : public OrvoFramework::DataSingleton<GameSaveDataManager, GameSaveData> {
protected:
    GameSaveData Default() override { return GameSaveData{}; }
    /// Over: reset to default. No board: keep the last capture. Else the occupied cells and the offered
    /// pieces of HexField::inst().
    void OnPreSave() override;
};

}  // namespace Puzzle
