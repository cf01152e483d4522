#pragma once
// The unfinished-game record (store key "GameSaveData"): the per-game values, read and changed in place
// during play, and the board's cells and pieces, captured just before each save.

#include <string>
#include <vector>

#include "engine/store/Record.h"
#include "framework/DataBase.h"
#include "puzzle/board/GridSaveData.h"
#include "puzzle/board/GroupSaveData.h"
#include "puzzle/session/GameProcess.h"

namespace Puzzle {

struct GameSaveData : OrvoFramework::DataBase {
    /// Occupied cells, in board order.
    std::vector<GridSaveData> gridData;
    /// Offered pieces, in slot order.
    std::vector<GroupSaveData> groupData;
    int curScore = 0;
    /// The revival of this game has been used.
    bool isRevival = false;
    bool isShowTopScoreAnim = false;
    bool isShowWeeklyTopScoreAnim = false;
    int difficultScore = 0;
    /// Placements that cleared at least one line.
    int totalCrush = 0;
    int lots_crush2 = 0;
    int lots_crush3 = 0;
    /// Placements that cleared four lines or more.
    int lots_crush4 = 0;
    /// Clearing streak; -1 when none runs.
    int continueCrush = -1;
    /// Placements in a row that cleared nothing (the streak ends at the third); a save made before it was
    /// kept reads 0.
    int noCrushCount = 0;
    /// Refreshes used in this game.
    int refreshItem = 0;
    /// Placements in this game outside the tutorial.
    int step = 0;
    /// The game has been revived.
    bool isLoseOnce = false;
    /// Copy of GameDataManager's process state.
    GameProcess gameProcess = GameProcess::Gameing;
    /// The seed of this game's piece supply (16 hex digits); empty for a game saved before games had one.
    std::string gameSeed;
    /// The supply's random stream as it stands (rules::Stream::Save), so a resumed game draws on.
    std::string supplyState;
    /// The game's move log (rules::MoveLog text); empty when the game is not recorded.
    std::string moveLog;

    HONEYCOMB_RECORD(GameSaveData, gridData, groupData, curScore, isRevival, isShowTopScoreAnim,
                     isShowWeeklyTopScoreAnim, difficultScore, totalCrush, lots_crush2, lots_crush3,
                     lots_crush4, continueCrush, refreshItem, step, isLoseOnce, gameProcess, gameSeed,
                     supplyState, moveLog, noCrushCount)
};

}  // namespace Puzzle
