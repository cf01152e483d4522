/*
 * Keeps one row per player in a map and, for each board, an order-statistics tree of the rows
 * whose value there is positive. A change takes the lock alone, removes the old row's tree
 * entries, replaces the row and inserts the new entries; queries share the lock and read positions
 * and pages from the trees. Tree keys are computed from the row and the week, so neither may
 * change without its entries.
 */
#include "server/boards/RankBoards.h"

#include <mutex>

namespace server {

// A weekly best of another week, or of an unbound player, counts as 0 and so stays off the weekly
// board.
std::int64_t RankBoards::ValueOf(const BoardRow& row, Board board) const {
    switch (board) {
        case kWeekly:
            return row.bound && row.weeklyWeek == _week ? row.weeklyBest : 0;
        case kBest:
            return row.bestScore;
        default:
            return row.totalPay;
    }
}

void RankBoards::Insert(const BoardRow& row) {
    for (int b = 0; b < kBoardCount; ++b) {
        std::int64_t value = ValueOf(row, static_cast<Board>(b));
        if (value > 0) _trees[b].insert({{-value, row.id}, &row});
    }
}

void RankBoards::Erase(const BoardRow& row) {
    for (int b = 0; b < kBoardCount; ++b) {
        std::int64_t value = ValueOf(row, static_cast<Board>(b));
        if (value > 0) _trees[b].erase({-value, row.id});
    }
}

// The caller holds _mutex alone. An equal revision is not stale: the row is replaced.
void RankBoards::PutLocked(const BoardRow& row) {
    auto found = _rows.find(row.id);
    if (found != _rows.end()) {
        // Changes committed by several writers may arrive out of order: an older row is stale.
        if (row.revision < found->second.revision) return;
        // Must come before the row is overwritten: the keys to erase are computed from its old
        // values.
        Erase(found->second);
    }
    const BoardRow& kept = _rows[row.id] = row;
    Insert(kept);
    ++_changes;
}

void RankBoards::Put(const BoardRow& row) {
    std::unique_lock lock(_mutex);
    PutLocked(row);
}

void RankBoards::Drop(std::int64_t playerId) {
    std::unique_lock lock(_mutex);
    auto found = _rows.find(playerId);
    if (found == _rows.end()) return;
    Erase(found->second);
    _rows.erase(found);
    ++_changes;
}

void RankBoards::SetWeek(std::int64_t week) {
    std::unique_lock lock(_mutex);
    if (week <= _week) return;
    _week = week;
    ++_changes;
    // Emptied whole, since with _week moved on ValueOf() no longer gives the keys these entries
    // went in under.
    _trees[kWeekly].clear();
    for (const auto& [id, row] : _rows) {
        std::int64_t value = ValueOf(row, kWeekly);
        if (value > 0) _trees[kWeekly].insert({{-value, id}, &row});
    }
}

std::int64_t RankBoards::week() const {
    std::shared_lock lock(_mutex);
    return _week;
}

bool RankBoards::Has(std::int64_t playerId) const {
    std::shared_lock lock(_mutex);
    return _rows.count(playerId) != 0;
}

bool RankBoards::NeedsRebuild() const {
    std::shared_lock lock(_mutex);
    return !_built;
}

bool RankBoards::Rebuild(const std::function<void(const std::function<void(const BoardRow&)>&)>& source) {
    // Held while `source` runs, so `source` must not call back into these boards.
    std::unique_lock lock(_mutex);
    _rows.clear();
    for (Tree& tree : _trees) tree.clear();
    ++_changes;
    source([this](const BoardRow& row) { PutLocked(row); });
    _built = true;
    return true;
}

Boards::Found RankBoards::Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length,
                                Entry& mine, std::vector<Entry>* page, std::string* stamp) const {
    std::shared_lock lock(_mutex);
    auto found = _rows.find(playerId);
    if (found == _rows.end()) return Found::kUnknownPlayer;
    const Tree& tree = _trees[board];
    const BoardRow& row = found->second;
    mine = Entry{row.id, row.nickName, row.avatarUrl, 0, ValueOf(row, board)};
    // order_of_key counts the smaller keys: with values 50, 40, 40 for ids 1, 2, 3, the key (-40,
    // 3) has two before it and gets position 3.
    if (mine.value > 0) mine.index = static_cast<std::int64_t>(tree.order_of_key({-mine.value, row.id})) + 1;
    if (stamp != nullptr) {
        std::string now = std::to_string(_changes);
        const bool held = *stamp == now;
        *stamp = std::move(now);
        if (held) return Found::kYes;
    }
    if (page == nullptr || length <= 0 || begin < 1 || static_cast<size_t>(begin - 1) >= tree.size()) {
        return Found::kYes;
    }
    std::int64_t index = begin;
    for (auto it = tree.find_by_order(static_cast<size_t>(begin - 1)); it != tree.end() && length > 0;
         ++it, --length) {
        const BoardRow& other = *it->second;
        page->push_back(Entry{other.id, other.nickName, other.avatarUrl, index++, -it->first.first});
    }
    return Found::kYes;
}

}  // namespace server
