#pragma once
// One clearable straight line of the board.

#include <vector>

#include "puzzle/board/HexAxis.h"

namespace Puzzle {

class HexGrid;

struct CrushGroup {
    /// The line's cells, in any order (pointers into HexField::grids).
    std::vector<HexGrid*> grids;

    /// Y when every cell shares the first cell's y, else Z when every cell shares its z, else X.
    static HexAxis AxisOf(const std::vector<HexGrid*>& cells);
    /// Rotation of a line's clearing effect about the screen normal, in degrees: X 0, Y -120, Z 120.
    /// A value outside the enumeration is a programming error (asserted; 0 in release builds).
    static float AxisAngle(HexAxis axis);
};

}  // namespace Puzzle
