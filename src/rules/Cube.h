#pragma once
// Cube coordinates of a board cell (x + y + z = 0 on the board), also used as an offset between cells.

namespace rules {

struct Cube {
    int x = 0;
    int y = 0;
    int z = 0;

    constexpr Cube operator+(Cube o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr bool operator==(const Cube&) const = default;
};

}  // namespace rules
