#pragma once
// One offered piece of a saved game.

#include "engine/store/Record.h"
#include "puzzle/board/BlockColorType.h"

namespace Puzzle {

struct GroupSaveData {
    /// The slot it rests in, from 0.
    int index = 0;
    /// Its shape number.
    int id = 0;
    BlockColorType colorType = BlockColorType::blue;

    HONEYCOMB_RECORD(GroupSaveData, index, id, colorType)
};

}  // namespace Puzzle
