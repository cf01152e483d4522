#pragma once
// The piece supply: the difficulty table (shape weights by score), the weighted draw, the refill of all
// slots when the last piece has been placed, and the refresh (also the revival's) that offers pieces
// that each fit. Every draw comes from the game's Stream, so a game's pieces follow from its seed and
// its moves alone.
//
// Fairness, exactly: a refill makes sure that at least one new piece fits the board as it is at the
// moment of the refill, whenever any shape fits at all. Its first slot's shape is drawn by weight up to
// kMaxWeightedDraws times until one fits; failing that, it is drawn by weight among the weighted shapes
// that fit, and only when no weighted shape fits, uniformly among every shape that fits. The other
// slots are drawn by weight as they come (they may not fit), and the set is shuffled so the fitting
// piece lands in a random slot. A refresh gives every slot a piece that fits on its own (they need not
// fit together), drawn uniformly among the weighted shapes, or among all fitting shapes when no weighted
// one fits. Colours of the pieces offered together are all different.

#include <cstdint>
#include <string>
#include <vector>

#include "rules/Board.h"
#include "rules/Stream.h"

namespace rules {

inline constexpr int kColorCount = 5;

/// One difficulty row: the weights of shapes 1, 2, ... for current scores up to `maxScore`.
struct DifficultyRow {
    int maxScore = 0;
    std::vector<int> weights;
};

/// What the supply reads from the game configuration.
struct SupplyConfig {
    /// Version of the configuration document the table came from.
    std::string version;
    /// Rows in ascending maxScore order (rows whose weights could not be read are left out).
    std::vector<DifficultyRow> rows;
    /// Refreshes a game may use.
    int refreshLimit = 4;

    /// The weights of the first row whose maxScore is at least `score`; null when there is none.
    const std::vector<int>* WeightsFor(int score) const;
    /// Weight of shape `id` at `score`: 0 outside the row.
    int WeightOf(int id, int score) const;
};

/// Weights from a comma-separated list of non-negative decimal integers (blanks around items allowed);
/// an empty text gives no weights; false for anything else.
bool ParseWeights(std::string_view text, std::vector<int>& weights);

/// One offered piece; shapeId 0 is an empty slot.
struct Piece {
    int shapeId = 0;
    int color = 0;
    bool operator==(const Piece&) const = default;
};

class Supply {
public:
    /// Draws before a refill's first slot falls back to the shapes that fit.
    static constexpr int kMaxWeightedDraws = 64;

    /// A shape number drawn by weight at `score`: r uniform in 0..T (T the weights' sum, T + 1
    /// outcomes), the first shape whose running sum reaches r. -1 when the table has no row for it.
    static int DrawWeighted(const SupplyConfig& config, int score, Stream& stream);

    /// A new set for `slots` slots on a board whose free cells are `free`.
    static std::vector<Piece> Refill(const Board& board, Mask free, const SupplyConfig& config, int score,
                                     int slots, Stream& stream);
    /// A refreshed set: each piece fits on its own; a slot stays empty (shapeId 0) only when no shape
    /// exists.
    static std::vector<Piece> Refresh(const Board& board, Mask free, const SupplyConfig& config, int score,
                                      int slots, Stream& stream);
    /// A colour no piece of `taken` has, uniformly; 0 (blue) when all are taken.
    static int PickColor(const std::vector<Piece>& taken, Stream& stream);
};

}  // namespace rules
