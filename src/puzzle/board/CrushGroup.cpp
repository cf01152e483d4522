/*
 * Finds the axis a straight line runs along from the coordinate its cells share, and turns that
 * axis into the angle of its clearing effect.
 */
#include "puzzle/board/CrushGroup.h"

#include <cassert>

#include "puzzle/board/HexGrid.h"

namespace Puzzle {

HexAxis CrushGroup::AxisOf(const std::vector<HexGrid*>& cells) {
    // No cells give Y; returning here keeps front() below from reading an empty vector.
    if (cells.empty()) return HexAxis::Y;
    const HexCoord first = cells.front()->pos;
    bool sameY = true, sameZ = true;
    for (const HexGrid* cell : cells) {
        sameY = sameY && cell->pos.y == first.y;
        sameZ = sameZ && cell->pos.z == first.z;
    }
    if (sameY) return HexAxis::Y;
    if (sameZ) return HexAxis::Z;
    return HexAxis::X;
}

float CrushGroup::AxisAngle(HexAxis axis) {
    switch (axis) {
        case HexAxis::X:
            return 0;
        case HexAxis::Y:
            return -120;
        case HexAxis::Z:
            return 120;
    }
    assert(false && "HexAxis value outside the enumeration");
    return 0;
}

}  // namespace Puzzle
