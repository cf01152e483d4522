#pragma once
// One row of the difficulty table: the shape weights in force up to a score.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/Record.h"

namespace Puzzle {

struct BlockTypeData {
    /// Highest current score to which the row applies.
    int maxScore = 0;
    /// Shape weights as decimal integers separated by commas; the first is shape 1's.
    std::string ratio;

    /// The weights of `ratio`; nullopt when it is not a comma-separated list of non-negative 32-bit
    /// integers (blanks around an item are allowed; an empty text is an empty list).
    static std::optional<std::vector<int>> ParseRatio(std::string_view ratio);

    HONEYCOMB_RECORD(BlockTypeData, maxScore, ratio)
};

}  // namespace Puzzle
