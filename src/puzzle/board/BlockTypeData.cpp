/*
 * Turns a row's ratio text into weights, dropping any partial result when parsing fails.
 */
#include "puzzle/board/BlockTypeData.h"

#include "rules/Supply.h"

namespace Puzzle {

std::optional<std::vector<int>> BlockTypeData::ParseRatio(std::string_view ratio) {
    std::vector<int> weights;
    if (!rules::ParseWeights(ratio, weights)) return std::nullopt;
    return weights;
}

}  // namespace Puzzle
