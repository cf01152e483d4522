#pragma once
// The three leaderboards kept in memory, so that a position or a page costs a tree walk instead of a
// count over the players table. The database stays the record: the boards are filled from it at start
// and told every committed change of a player's ranked values or profile. Readers share a lock; a
// change takes it alone.
//
// Boards: "weeklyBestScore" (the current week's best, players bound to WeChat only), "bestScore" and
// "totalPay" (withdrawn total). Higher values first, equal values by lower player id, positions from 1;
// a value of 0 is not ranked.

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

class RankBoards {
public:
    enum Board { kWeekly = 0, kBest = 1, kPay = 2, kBoardCount = 3 };

    /// What the boards know of one player.
    struct Row {
        std::int64_t id = 0;
        std::optional<std::string> nickName, avatarUrl;
        bool bound = false;  ///< bound to WeChat
        std::int64_t bestScore = 0, weeklyBest = 0, weeklyWeek = 0, totalPay = 0;
    };

    struct Entry {
        std::int64_t playerId = 0;
        std::optional<std::string> nickName, avatarUrl;
        std::int64_t index = 0;  ///< position from 1; 0 when not ranked
        std::int64_t value = 0;
    };

    /// The board's name in requests, or nullopt.
    static std::optional<Board> FromName(const std::string& name);

    /// Adds or replaces a player's row.
    void Put(const Row& row);
    /// Makes `week` the weekly board's week: only bests of that week rank there.
    void SetWeek(std::int64_t week);
    std::int64_t week() const;
    bool Has(std::int64_t playerId) const;

    /// The player's own entry and, when `length` > 0, the entries at positions `begin`.. in order.
    /// False when the player is unknown.
    bool Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length, Entry& mine,
               std::vector<Entry>* page) const;

private:
    // Ordered by value descending, then id ascending.
    using Key = std::pair<std::int64_t, std::int64_t>;  // (-value, id)
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

    std::int64_t ValueOf(const Row& row, Board board) const;
    void Insert(const Row& row);
    void Erase(const Row& row);

    mutable std::shared_mutex _mutex;
    std::unordered_map<std::int64_t, Row> _rows;
    std::array<Tree, kBoardCount> _trees;
    std::int64_t _week = 0;
};

}  // namespace server
