#pragma once
// An integer triple of cube coordinates (x + y + z = 0 on the board), also used as a cube offset.

#include "engine/store/Record.h"

namespace Puzzle {

struct HexCoord {
    int x = 0;
    int y = 0;
    int z = 0;

    constexpr HexCoord operator+(HexCoord o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr HexCoord operator-(HexCoord o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr bool operator==(const HexCoord&) const = default;
    constexpr bool IsZero() const { return x == 0 && y == 0 && z == 0; }

    HONEYCOMB_RECORD(HexCoord, x, y, z)
};

}  // namespace Puzzle
