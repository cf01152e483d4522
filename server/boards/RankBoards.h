#pragma once
// The three leaderboards kept in this process's memory (the embedded default), so that a position or
// a page costs a tree walk instead of a count over the players table. Readers share a lock; a change
// takes it alone. Boards.h has the boards' rules.

#include "server/boards/Boards.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

class RankBoards : public Boards {
public:
    void Put(const BoardRow& row) override;
    /// Takes the player off every board.
    void Drop(std::int64_t playerId);
    void SetWeek(std::int64_t week) override;
    std::int64_t week() const override;
    bool Has(std::int64_t playerId) const;

    /// The stamp is the count of changes since the boards were made.
    Found Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length, Entry& mine,
                std::vector<Entry>* page, std::string* stamp = nullptr) const override;

    /// True until the first Rebuild(): memory starts empty.
    bool NeedsRebuild() const override;
    bool Rebuild(const std::function<void(const std::function<void(const BoardRow&)>&)>& source) override;

private:
    // Ordered by value descending, then id ascending; each entry points at its player's row in _rows
    // (whose nodes stay where they are), so a page reads its rows without looking each one up.
    using Key = std::pair<std::int64_t, std::int64_t>;  // (-value, id)
    using Tree = __gnu_pbds::tree<Key, const BoardRow*, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

    std::int64_t ValueOf(const BoardRow& row, Board board) const;
    void PutLocked(const BoardRow& row);
    void Insert(const BoardRow& row);
    void Erase(const BoardRow& row);

    mutable std::shared_mutex _mutex;
    std::unordered_map<std::int64_t, BoardRow> _rows;
    std::array<Tree, kBoardCount> _trees;
    std::int64_t _week = std::numeric_limits<std::int64_t>::min();
    bool _built = false;
    std::uint64_t _changes = 0;  // raised by every change of what a page shows
};

}  // namespace server
