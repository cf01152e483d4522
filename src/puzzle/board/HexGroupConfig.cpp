/*
 * Turns one stored block position into a vector, with zero for an index past the end.
 */
#include "puzzle/board/HexGroupConfig.h"

namespace Puzzle {

engine::Vec3 HexGroupConfig::EndPoint(size_t i) const {
    if (i >= endPoints.size()) return {};
    const auto& p = endPoints[i];
    return {p[0], p[1], p[2]};
}

}  // namespace Puzzle
