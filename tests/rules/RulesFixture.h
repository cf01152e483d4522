#pragma once
// The rules of the game's own assets, loaded once per test binary, and a plain reference of the board's
// rules written the slow, obvious way (cells as flags, lookups as scans) to hold the core against.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rules/Board.h"
#include "rules/assets/RuleAssets.h"

namespace rulestest {

inline const rules::RuleSet& Assets() {
    static const rules::RuleSet set = [] {
        const char* dir = std::getenv("HONEYCOMB_ASSET_DIR");
        std::string error;
        auto loaded = rules::LoadRuleAssets(std::string(dir ? dir : "assets") + "/config", &error);
        if (!loaded) {
            ADD_FAILURE() << "rule assets: " << error;
            std::abort();
        }
        return std::move(*loaded);
    }();
    return set;
}

/// The board as flags, with every rule answered by a scan.
struct Reference {
    const rules::Board& board;
    std::vector<char> taken;

    explicit Reference(const rules::Board& b) : board(b), taken(size_t(b.cellCount()), 0) {}

    int Find(rules::Cube pos) const {
        for (int i = 0; i < board.cellCount(); ++i)
            if (board.cell(i) == pos) return i;
        return -1;
    }
    /// Cells of shape `s` at `anchor` when every one is on the board and free, else empty.
    std::vector<int> Cells(int s, int anchor) const {
        std::vector<int> cells;
        for (rules::Cube d : board.shape(s).offsets) {
            const int c = Find(board.cell(anchor) + d);
            if (c < 0 || taken[size_t(c)]) return {};
            cells.push_back(c);
        }
        return cells;
    }
    int CountFits(int s) const {
        int n = 0;
        for (int a = 0; a < board.cellCount(); ++a) n += !Cells(s, a).empty();
        return n;
    }
    std::vector<int> FullLines() const {
        std::vector<int> full;
        for (int l = 0; l < board.lineCount(); ++l) {
            bool all = true;
            for (int c : board.lineCells(l)) all = all && taken[size_t(c)];
            if (all) full.push_back(l);
        }
        return full;
    }
    rules::Mask Occupied() const {
        rules::Mask m = 0;
        for (size_t i = 0; i < taken.size(); ++i)
            if (taken[i]) m |= rules::Mask(1) << i;
        return m;
    }
};

}  // namespace rulestest
