/*
 * Keeps the clearing streak and the clear counts, and turns one placement into points.
 */
#include "rules/Scoring.h"

#include <algorithm>

namespace rules {

void Streak::Advance(int lines) {
    if (lines != 0) {
        ++continueCrush;
        noCrushCount = 0;
    } else {
        ++noCrushCount;
        if (noCrushCount > 2) continueCrush = -1;
    }
}

void CrushStats::Count(int lines) {
    if (lines >= 1) ++totalCrush;
    if (lines == 2) ++lots2;
    if (lines == 3) ++lots3;
    if (lines >= 4) ++lots4;
}

int PlacementPoints(int lines, int lineCells, int blocks, int streak) {
    int points = lineCells + blocks;
    // The max keeps a streak of -1 from subtracting points; 2 lines at streak 3 add 60.
    if (lines >= 1) points += lines * std::max(0, streak) * 10;
    return points;
}

}  // namespace rules
