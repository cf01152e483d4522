/*
 * Precomputes a board's geometry as bit masks, bit i standing for cell i, so that later questions
 * about fits and full lines become a few bit operations. Build checks the input and fills the
 * tables once; the queries are const and take the free or occupied cells from the caller, so the
 * board holds no game state.
 */
#include "rules/Board.h"

#include <algorithm>

namespace rules {

// Returns nothing on bad input and puts the reason in `error` when one is given; a partly filled
// board never leaves this function.
std::optional<Board> Board::Build(std::vector<Cube> cells, std::vector<std::vector<int>> lines,
                                  std::vector<Shape> shapes, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<Board> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (cells.empty()) return fail("no cells");
    if (cells.size() > size_t(kMaxCells)) return fail(std::to_string(cells.size()) + " cells, more than 64");
    Board board;
    board._cells = std::move(cells);
    const size_t n = board._cells.size();
    // Shifting a 64-bit value by 64 is undefined, so a full-size board gets its mask separately.
    // Three cells give (1 << 3) - 1 = 0b111.
    board._all = n == 64 ? ~Mask(0) : (Mask(1) << n) - 1;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].empty()) return fail("line " + std::to_string(l) + " is empty");
        Mask mask = 0;
        for (int id : lines[l]) {
            // Checked before the shift below, which needs a cell number from 0 to n - 1.
            if (id < 0 || size_t(id) >= n)
                return fail("line " + std::to_string(l) + " names cell " + std::to_string(id));
            mask |= Mask(1) << id;
        }
        board._lineMasks.push_back(mask);
    }
    board._lines = std::move(lines);
    board._shapes = std::move(shapes);
    // One entry per shape and anchor at s * n + a; 0 means the shape does not lie wholly on the
    // board from there.
    board._footprints.assign(board._shapes.size() * n, 0);
    board._placeable.resize(board._shapes.size());
    for (size_t s = 0; s < board._shapes.size(); ++s) {
        const std::vector<Cube>& offsets = board._shapes[s].offsets;
        board._targetStart.push_back(board._targets.size());
        // Holds the cell under each block, -1 when off the board. For a shape of two blocks,
        // anchor 3 and block 1 are at start + 3 * 2 + 1 = start + 7.
        board._targets.resize(board._targets.size() + n * offsets.size(), -1);
        for (size_t a = 0; a < n; ++a) {
            Mask mask = 0;
            // A shape without blocks counts as incomplete, otherwise its empty mask would fit
            // everywhere.
            bool complete = !offsets.empty();
            for (size_t k = 0; k < offsets.size(); ++k) {
                const int target = board.FindCell(board._cells[a] + offsets[k]);
                board._targets[board._targetStart[s] + a * offsets.size() + k] = std::int8_t(target);
                if (target < 0)
                    complete = false;
                else
                    mask |= Mask(1) << target;
            }
            if (!complete) continue;
            board._footprints[s * n + a] = mask;
            // Anchors are added in ascending order, which is why FirstFit returns the lowest one.
            board._placeable[s].push_back({int(a), mask});
        }
    }
    // Shape numbers are small (one asset each): a table answers ShapeIndex at once.
    int maxId = -1;
    for (const Shape& shape : board._shapes) maxId = std::max(maxId, shape.id);
    if (maxId >= 0 && maxId <= kMaxIndexedId) {
        board._indexById.assign(size_t(maxId) + 1, -1);
        // Runs backwards so that the first of several shapes with the same number wins, as in the
        // linear search of ShapeIndex.
        for (size_t i = board._shapes.size(); i-- > 0;)
            if (board._shapes[i].id >= 0) board._indexById[size_t(board._shapes[i].id)] = int(i);
    }
    return board;
}

int Board::FindCell(Cube pos) const {
    for (size_t i = 0; i < _cells.size(); ++i)
        if (_cells[i] == pos) return int(i);
    return -1;
}

int Board::ShapeIndex(int id) const {
    // The table is empty when the largest number exceeds kMaxIndexedId; the search below then
    // answers instead.
    if (!_indexById.empty()) return id >= 0 && size_t(id) < _indexById.size() ? _indexById[size_t(id)] : -1;
    for (size_t i = 0; i < _shapes.size(); ++i)
        if (_shapes[i].id == id) return int(i);
    return -1;
}

// `index` is a position in the shape list, not a shape number. The -1 of ShapeIndex must be caught
// by the caller, as there is no range check here.
int Board::CountFits(int index, Mask free) const {
    int count = 0;
    // Fits when no block needs a cell that is not free: footprint 0b0110 with free 0b0010 leaves
    // 0b0100, so it does not count.
    for (const Placeable& p : _placeable[size_t(index)]) count += (p.footprint & ~free) == 0;
    return count;
}

bool Board::Fits(int index, Mask free) const {
    for (const Placeable& p : _placeable[size_t(index)])
        if ((p.footprint & ~free) == 0) return true;
    return false;
}

int Board::FirstFit(int index, Mask free) const {
    for (const Placeable& p : _placeable[size_t(index)])
        if ((p.footprint & ~free) == 0) return p.anchor;
    return -1;
}

std::vector<int> Board::FullLines(Mask occupied) const {
    std::vector<int> full;
    FullLines(occupied, full);
    return full;
}

void Board::FullLines(Mask occupied, std::vector<int>& full) const {
    full.clear();
    for (size_t l = 0; l < _lineMasks.size(); ++l)
        if ((_lineMasks[l] & ~occupied) == 0) full.push_back(int(l));
}

}  // namespace rules
