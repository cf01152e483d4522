#pragma once
// The board's geometry and the shapes' fit, as 64-bit masks: bit i stands for cell i (its position in
// board order). Built once from the cells' coordinates, the lines and the shapes; immutable afterwards,
// so one Board may be shared by any number of games and threads.
//
// Every rule that picks "the first cell" means the lowest cell number. A shape fits at an anchor cell
// when every offset, added to the anchor's coordinates, names a cell (the first with those coordinates)
// that is free; its footprint is the mask of those cells.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/Cube.h"

namespace rules {

using Mask = std::uint64_t;

/// One piece shape: its number and each block's offset from the pivot block.
struct Shape {
    int id = 0;
    std::vector<Cube> offsets;
};

class Board {
public:
    static constexpr int kMaxCells = 64;
    /// Shape numbers up to this are looked up in a table; a board with a larger one scans its shapes.
    static constexpr int kMaxIndexedId = 4096;

    /// The board, or nullopt with `error` set: no cells, more than kMaxCells, a line naming a missing
    /// cell or an empty line. Repeated coordinates are allowed (the first cell wins every lookup).
    static std::optional<Board> Build(std::vector<Cube> cells, std::vector<std::vector<int>> lines,
                                      std::vector<Shape> shapes, std::string* error = nullptr);

    int cellCount() const { return int(_cells.size()); }
    const Cube& cell(int id) const { return _cells[size_t(id)]; }
    /// Mask of every cell.
    Mask all() const { return _all; }
    /// The first cell with coordinates `pos`, or -1.
    int FindCell(Cube pos) const;

    int lineCount() const { return int(_lines.size()); }
    Mask lineMask(int line) const { return _lineMasks[size_t(line)]; }
    const std::vector<int>& lineCells(int line) const { return _lines[size_t(line)]; }

    int shapeCount() const { return int(_shapes.size()); }
    const Shape& shape(int index) const { return _shapes[size_t(index)]; }
    /// Index of the first shape numbered `id`, or -1.
    int ShapeIndex(int id) const;

    /// Footprint of shape `index` at `anchor`; 0 when an offset leaves the board (or the shape is empty).
    Mask Footprint(int index, int anchor) const {
        return _footprints[size_t(index) * _cells.size() + size_t(anchor)];
    }
    /// The cell of offset `k` of shape `index` at `anchor` (valid only where the footprint is non-zero).
    int Target(int index, int anchor, int k) const {
        return _targets[_targetStart[size_t(index)] + size_t(anchor) * _shapes[size_t(index)].offsets.size() +
                        size_t(k)];
    }

    /// Anchors at which shape `index` fits on the cells of `free`.
    int CountFits(int index, Mask free) const;
    /// Whether shape `index` fits anywhere on `free`.
    bool Fits(int index, Mask free) const;
    /// The first anchor at which shape `index` fits on `free`, or -1.
    int FirstFit(int index, Mask free) const;

    /// The lines, in line order, whose every cell is in `occupied`.
    std::vector<int> FullLines(Mask occupied) const;
    /// The same into `full` (cleared first), which keeps its storage from call to call.
    void FullLines(Mask occupied, std::vector<int>& full) const;
    /// Cells of line `line`.
    int lineSize(int line) const { return int(_lines[size_t(line)].size()); }

private:
    struct Placeable {
        int anchor;
        Mask footprint;
    };

    std::vector<Cube> _cells;
    Mask _all = 0;
    std::vector<std::vector<int>> _lines;
    std::vector<Mask> _lineMasks;
    std::vector<Shape> _shapes;
    std::vector<Mask> _footprints;                   // [shape * cells + anchor]
    std::vector<size_t> _targetStart;                // per shape, into _targets
    std::vector<std::int8_t> _targets;               // [start + anchor * offsets + k]
    std::vector<std::vector<Placeable>> _placeable;  // per shape: anchors whose footprint is on the board
    std::vector<int> _indexById;                     // shape number -> first index, -1 for none
};

}  // namespace rules
