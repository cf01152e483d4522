#pragma once
// One occupied cell of a saved board.

#include "engine/store/Record.h"
#include "puzzle/board/BlockColorType.h"

namespace Puzzle {

struct GridSaveData {
    /// The cell's number (HexGrid::id).
    int id = 0;
    BlockColorType colorType = BlockColorType::blue;

    HONEYCOMB_RECORD(GridSaveData, id, colorType)
};

}  // namespace Puzzle
