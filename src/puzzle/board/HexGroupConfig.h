#pragma once
// The shape record of a piece: a configuration asset, one file per shape under config/HexGroupConfig/.
//
//   {"id": 3, "endPoints": [[-0.36, 0, 0], [0.36, 0, 0]], "deltaPos": [{"x": 0, "y": 0, "z": 0}, ...]}

#include <array>
#include <vector>

#include "engine/Math.h"
#include "engine/store/Record.h"
#include "puzzle/board/HexCoord.h"

namespace Puzzle {

struct HexGroupConfig {
    /// Shape number, from 1; the difficulty weights, saved games and tutorial data use it.
    int id = 0;
    /// Local position of each block in the piece, world units at piece scale 1; z is the block's depth.
    std::vector<std::array<float, 3>> endPoints;
    /// Cube offset of each block from the pivot block, index for index with `endPoints`; exactly one
    /// entry is (0, 0, 0).
    std::vector<HexCoord> deltaPos;

    /// Entry `i` of `endPoints` as a vector.
    engine::Vec3 EndPoint(size_t i) const;

    HONEYCOMB_RECORD(HexGroupConfig, id, endPoints, deltaPos)
};

}  // namespace Puzzle
