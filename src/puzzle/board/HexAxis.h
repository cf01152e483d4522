#pragma once
// Direction of a clearable line of the board.

#include <cstdint>

namespace Puzzle {

enum class HexAxis : std::int32_t {
    X = 0,
    Y = 1,
    Z = 2,
};

}  // namespace Puzzle
