#pragma once
// The three leaderboards, behind one seam: in this process's memory (RankBoards, the embedded default)
// or in Redis sorted sets shared by several server instances (RedisBoards). Either way the store stays
// the record: boards are filled from it and told every committed change of a player's ranked values or
// profile, so they hold nothing that cannot be rebuilt.
//
// Boards: "weeklyBestScore" (the current week's best, players bound to WeChat only), "bestScore" and
// "totalPay" (withdrawn total). Higher values first, equal values by lower player id, positions from 1;
// a value of 0 is not ranked.

#include "server/store/Store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

class Boards {
public:
    enum Board { kWeekly = 0, kBest = 1, kPay = 2, kBoardCount = 3 };

    struct Entry {
        std::int64_t playerId = 0;
        std::optional<std::string> nickName, avatarUrl;
        std::int64_t index = 0;  ///< position from 1; 0 when not ranked
        std::int64_t value = 0;
    };

    enum class Found { kYes, kUnknownPlayer, kFailed };

    /// The board's name in requests, or nullopt.
    static std::optional<Board> FromName(const std::string& name);

    virtual ~Boards() = default;

    /// Adds or replaces a player's row; a row older (lower revision) than the one held is ignored, as
    /// changes committed by several writers may arrive out of order.
    virtual void Put(const BoardRow& row) = 0;
    /// Put for each row in order; boards elsewhere send them together. Whether every row reached the
    /// boards.
    virtual bool PutAll(const std::vector<BoardRow>& rows) {
        for (const BoardRow& row : rows) Put(row);
        return true;
    }
    /// Whether the boards outlive this process (shared by instances): a change committed but not yet
    /// put when the process ends is then lost to them, unless the store's change log keeps it
    /// (StoreConnection::NoteBoardChange) until they have it.
    virtual bool shared() const { return false; }
    /// Makes `week` the weekly board's week (never an earlier one): only bests of that week rank there.
    virtual void SetWeek(std::int64_t week) = 0;
    virtual std::int64_t week() const = 0;

    /// The player's own entry and, when `length` > 0, the entries at positions `begin`.. in order.
    ///
    /// `stamp`, when given, names what the boards held: on entry the stamp of the page the caller keeps
    /// from an earlier answer (empty: none), on return the boards' stamp at this answer. When the two
    /// are equal the page is not filled, since the caller's copy is the page: equal stamps of one
    /// boards object mean the same page for the same board, `begin` and `length`.
    virtual Found Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length,
                        Entry& mine, std::vector<Entry>* page, std::string* stamp = nullptr) const = 0;

    /// Whether the boards must be filled from the store (empty, or known to have missed changes).
    virtual bool NeedsRebuild() const = 0;
    /// Empties the boards and fills them with every row `source` visits.
    virtual bool Rebuild(const std::function<void(const std::function<void(const BoardRow&)>&)>& source) = 0;
    /// Why the last call that failed did, for the log; empty when none has.
    virtual std::string lastError() const { return {}; }
};

}  // namespace server
