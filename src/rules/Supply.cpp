/*
 * Chooses the pieces offered to the player, from weights that depend on the score. Refill draws by
 * weight and works to make one piece of the set fit; Refresh makes each piece fit while any shape
 * does. Both give colours through PickColor, slot by slot, so that pieces of a set differ while
 * colours last. The number and order of stream draws are part of the result: changing either
 * changes the pieces a recorded game gets on replay.
 */
#include "rules/Supply.h"

#include <charconv>
#include <utility>

namespace rules {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int UniformIndex(size_t count, Stream& stream) {
    return int(stream.Below(count));
}

// Shape numbers of every shape that fits `free`, in board shape order.
std::vector<int> FittingIds(const Board& board, Mask free) {
    std::vector<int> ids;
    for (int s = 0; s < board.shapeCount(); ++s)
        if (board.Fits(s, free)) ids.push_back(board.shape(s).id);
    return ids;
}

bool FitsId(const Board& board, int id, Mask free) {
    const int index = board.ShapeIndex(id);
    return index >= 0 && board.Fits(index, free);
}

}  // namespace

const std::vector<int>* SupplyConfig::WeightsFor(int score) const {
    // The first row that reaches the score wins, so row order matters. With limits 100 and 500,
    // score 100 takes the first row, 101 the second, and 501 none.
    for (const DifficultyRow& row : rows)
        if (row.maxScore >= score) return &row.weights;
    return nullptr;
}

int SupplyConfig::WeightOf(int id, int score) const {
    const std::vector<int>* weights = WeightsFor(score);
    // Weights are stored by shape number starting at 1; a number outside the list counts as weight
    // 0.
    if (!weights || id < 1 || id > int(weights->size())) return 0;
    return (*weights)[size_t(id - 1)];
}

bool ParseWeights(std::string_view text, std::vector<int>& weights) {
    weights.clear();
    // Blank text is a valid empty list, unlike an empty item between commas, which fails below.
    if (Trim(text).empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        std::string_view item = Trim(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // from_chars does not accept a leading plus sign, so it is removed first.
        if (!item.empty() && item.front() == '+') item.remove_prefix(1);
        int value = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // A negative weight would break the running sums of the draw, so it is as unreadable as text.
        if (item.empty() || ec != std::errc() || end != item.data() + item.size() || value < 0) {
            // Drops the items already read, so a failed parse leaves no partial list.
            weights.clear();
            return false;
        }
        weights.push_back(value);
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

int Supply::DrawWeighted(const SupplyConfig& config, int score, Stream& stream) {
    const std::vector<int>* weights = config.WeightsFor(score);
    if (!weights || weights->empty()) return -1;
    std::uint64_t total = 0;
    for (int w : *weights) total += std::uint64_t(w);
    // r runs from 0 to total inclusive, and the first running sum to reach it wins. Weights 2, 0,
    // 3 give total 5: r of 0 to 2 picks shape 1, and 3 to 5 picks shape 3. The second entry adds
    // nothing to the sum, so it is passed over.
    const std::uint64_t r = stream.Below(total + 1);
    std::uint64_t running = 0;
    for (size_t k = 0; k < weights->size(); ++k) {
        running += std::uint64_t((*weights)[k]);
        if (running >= r) return int(k) + 1;
    }
    return -1;
}

int Supply::PickColor(const std::vector<Piece>& taken, Stream& stream) {
    int free[kColorCount];
    int count = 0;
    for (int c = 0; c < kColorCount; ++c) {
        bool used = false;
        // Empty pieces hold no colour, so their default 0 does not block colour 0.
        for (const Piece& p : taken) used = used || (p.shapeId != 0 && p.color == c);
        if (!used) free[count++] = c;
    }
    // With more pieces than colours, the surplus gets colour 0 and the stream is not stepped.
    if (count == 0) return 0;
    return free[UniformIndex(size_t(count), stream)];
}

std::vector<Piece> Supply::Refill(const Board& board, Mask free, const SupplyConfig& config, int score,
                                  int slots, Stream& stream) {
    std::vector<Piece> set;
    if (board.shapeCount() == 0 || slots <= 0) return set;
    auto draw = [&] {
        int id = DrawWeighted(config, score, stream);
        // Without weights for this score, every shape on the board is equally likely.
        if (id == -1) id = board.shape(UniformIndex(size_t(board.shapeCount()), stream)).id;
        return id;
    };
    std::vector<int> ids;
    bool accepted = false;
    for (int slot = 0; slot < slots; ++slot) {
        int id = draw();
        if (!accepted) {
            // tries starts at 1 because the draw above is the first attempt. A drawn number
            // unknown to the board counts as not fitting and is drawn again.
            for (int tries = 1; tries < kMaxWeightedDraws && !FitsId(board, id, free); ++tries) id = draw();
            if (FitsId(board, id, free)) {
                accepted = true;
            } else if (std::vector<int> fitting = FittingIds(board, free); !fitting.empty()) {
                // Weighted among the fitting shapes; any fitting shape only when none of them has weight.
                std::uint64_t total = 0;
                for (int f : fitting) total += std::uint64_t(config.WeightOf(f, score));
                if (total > 0) {
                    // Here r is below total and each weight is subtracted in turn: with weights 2
                    // and 3, r = 3 fails 3 < 2, becomes 1, and 1 < 3 picks the second shape.
                    std::uint64_t r = stream.Below(total);
                    for (int f : fitting) {
                        const auto w = std::uint64_t(config.WeightOf(f, score));
                        if (r < w) {
                            id = f;
                            break;
                        }
                        r -= w;
                    }
                } else {
                    id = fitting[size_t(UniformIndex(fitting.size(), stream))];
                }
                // From here on, later slots take a single draw with no fit test; one fitting piece
                // is enough for the set.
                accepted = true;
            }
            // Else no shape fits at all: the set is offered as drawn and the game can end.
        }
        ids.push_back(id);
    }
    // Shuffles the set from the back, since otherwise the piece ensured to fit would usually sit
    // in the first slot.
    for (int i = int(ids.size()) - 1; i > 0; --i)
        std::swap(ids[size_t(i)], ids[size_t(UniformIndex(size_t(i) + 1, stream))]);
    for (int id : ids) {
        Piece piece{id, 0};
        // Runs after the shuffle and before the piece joins the set, so colours are drawn in final
        // slot order and each pick avoids those before it.
        piece.color = PickColor(set, stream);
        set.push_back(piece);
    }
    return set;
}

std::vector<Piece> Supply::Refresh(const Board& board, Mask free, const SupplyConfig& config, int score,
                                   int slots, Stream& stream) {
    std::vector<Piece> set;
    std::vector<int> weighted;
    // Weight serves only as a yes or no here: among the shapes kept, 1 and 50 have the same
    // chance.
    for (int s = 0; s < board.shapeCount(); ++s)
        if (config.WeightOf(board.shape(s).id, score) > 0) weighted.push_back(board.shape(s).id);
    for (int slot = 0; slot < slots; ++slot) {
        // A fresh copy for each slot, so a shape may appear more than once in the set.
        std::vector<int> candidates = weighted;
        int chosen = -1;
        while (!candidates.empty()) {
            const int pick = UniformIndex(candidates.size(), stream);
            if (FitsId(board, candidates[size_t(pick)], free)) {
                chosen = candidates[size_t(pick)];
                break;
            }
            // A shape that does not fit is removed before the next pick, so the loop ends after at
            // most one try per shape and the fitting ones stay equally likely.
            candidates.erase(candidates.begin() + pick);
        }
        if (chosen == -1) {
            // No weighted shape fits: any fitting shape, else one as drawn so that the game can end.
            std::vector<int> fitting = FittingIds(board, free);
            if (!fitting.empty()) {
                chosen = fitting[size_t(UniformIndex(fitting.size(), stream))];
            } else if (!weighted.empty()) {
                chosen = weighted[size_t(UniformIndex(weighted.size(), stream))];
            } else if (board.shapeCount() > 0) {
                chosen = board.shape(UniformIndex(size_t(board.shapeCount()), stream)).id;
            }
        }
        // Stays -1 when the board has no shapes; an empty piece is still added, because the game
        // takes this set as its slots and their number must not change.
        Piece piece{chosen == -1 ? 0 : chosen, 0};
        if (piece.shapeId != 0) piece.color = PickColor(set, stream);
        set.push_back(piece);
    }
    return set;
}

}  // namespace rules
