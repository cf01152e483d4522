#pragma once
// Display status of a piece; also picks the material of a block.

#include <cstdint>

namespace Puzzle {

enum class GroupStatus : std::int32_t {
    Enable = 0,   ///< normal look: the piece fits at two or more cells
    Disable = 1,  ///< greyed: the piece fits nowhere
    OnlyOne = 2,  ///< marked: the piece fits at exactly one cell
    Bright = 3,   ///< lit: a placed block of a line the dragged piece would complete
};

/// Number of statuses (the length of HexBlock::materials).
inline constexpr int kGroupStatusCount = 4;

}  // namespace Puzzle
