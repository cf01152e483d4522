#pragma once
// Colour of a block and of a piece; the value indexes a block's sprite list.

#include <cstdint>

namespace Puzzle {

enum class BlockColorType : std::int32_t {
    blue = 0,
    green = 1,
    orange = 2,
    pink = 3,
    purple = 4,
};

/// Number of colours (the length of HexBlock::colors).
inline constexpr int kBlockColorCount = 5;

}  // namespace Puzzle
