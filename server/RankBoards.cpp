/*
 * Keeps one row per player and, for each board, an ordered tree of (-value, id) keys built from
 * those rows. Put and SetWeek change rows and trees under the exclusive lock; the readers share
 * it. Erase finds a key by recomputing it with ValueOf, so it has to run while the stored row and
 * the current week are the ones used at insertion. Insert, Erase and ValueOf take no lock and
 * count on the caller holding it.
 */
#include "server/RankBoards.h"

#include <mutex>

namespace server {

std::optional<RankBoards::Board> RankBoards::FromName(const std::string& name) {
    if (name == "weeklyBestScore") return kWeekly;
    if (name == "bestScore") return kBest;
    if (name == "totalPay") return kPay;
    return std::nullopt;
}

std::int64_t RankBoards::ValueOf(const Row& row, Board board) const {
    switch (board) {
        case kWeekly:
            return row.bound && row.weeklyWeek == _week ? row.weeklyBest : 0;
        case kBest:
            return row.bestScore;
        default:
            return row.totalPay;
    }
}

void RankBoards::Insert(const Row& row) {
    for (int b = 0; b < kBoardCount; ++b) {
        std::int64_t value = ValueOf(row, static_cast<Board>(b));
        if (value > 0) _trees[b].insert({-value, row.id});
    }
}

void RankBoards::Erase(const Row& row) {
    for (int b = 0; b < kBoardCount; ++b) {
        std::int64_t value = ValueOf(row, static_cast<Board>(b));
        if (value > 0) _trees[b].erase({-value, row.id});
    }
}

void RankBoards::Put(const Row& row) {
    std::unique_lock lock(_mutex);
    auto found = _rows.find(row.id);
    if (found != _rows.end()) Erase(found->second);
    _rows[row.id] = row;
    Insert(row);
}

void RankBoards::SetWeek(std::int64_t week) {
    std::unique_lock lock(_mutex);
    if (week == _week) return;
    // Only the weekly values depend on _week. Once it changes, the old keys can no longer be
    // recomputed, so the whole tree is rebuilt.
    _week = week;
    _trees[kWeekly].clear();
    for (const auto& [id, row] : _rows) {
        std::int64_t value = ValueOf(row, kWeekly);
        if (value > 0) _trees[kWeekly].insert({-value, id});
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

bool RankBoards::Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length,
                       Entry& mine, std::vector<Entry>* page) const {
    std::shared_lock lock(_mutex);
    auto found = _rows.find(playerId);
    if (found == _rows.end()) return false;
    const Tree& tree = _trees[board];
    const Row& row = found->second;
    mine = Entry{row.id, row.nickName, row.avatarUrl, 0, ValueOf(row, board)};
    // order_of_key counts the smaller keys: if ids 7 and 9 both lead with 50, the key (-50, 9) has
    // one before it, so player 9 stands at 2.
    if (mine.value > 0) mine.index = static_cast<std::int64_t>(tree.order_of_key({-mine.value, row.id})) + 1;
    if (page == nullptr || length <= 0 || begin < 1 || static_cast<size_t>(begin - 1) >= tree.size()) {
        return true;
    }
    std::int64_t index = begin;
    for (auto it = tree.find_by_order(static_cast<size_t>(begin - 1)); it != tree.end() && length > 0;
         ++it, --length) {
        // The look-up finds a row for each tree key, since Put stores the row before Insert and
        // nothing here removes rows.
        const Row& other = _rows.at(it->second);
        page->push_back(Entry{other.id, other.nickName, other.avatarUrl, index++, -it->first});
    }
    return true;
}

}  // namespace server
