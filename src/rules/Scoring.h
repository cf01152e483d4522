#pragma once
// Scoring of one placement and the clearing streak.
//
// points = the cells of every full line (a crossing cell counts once per line) + the piece's blocks,
// and, when at least one line cleared, + lines x streak x 10, the streak taken after this placement.
// The streak (`continueCrush`) is -1 while none runs, 0 after the first clearing placement and one more
// after each further one; the third placement in a row that clears nothing ends it.

namespace rules {

struct Streak {
    /// The clearing streak; -1 when none runs.
    int continueCrush = -1;
    /// Placements in a row that cleared nothing.
    int noCrushCount = 0;

    /// The streak after a placement that cleared `lines` lines.
    void Advance(int lines);
};

/// Per-game counts of clearing placements.
struct CrushStats {
    int totalCrush = 0;  ///< placements that cleared at least one line
    int lots2 = 0;       ///< exactly two lines
    int lots3 = 0;       ///< exactly three lines
    int lots4 = 0;       ///< four lines or more

    void Count(int lines);
    bool operator==(const CrushStats&) const = default;
};

/// Points of a placement of `blocks` blocks that cleared `lines` lines holding `lineCells` cells in all,
/// with the streak `streak` as it stands after the placement.
int PlacementPoints(int lines, int lineCells, int blocks, int streak);

}  // namespace rules
