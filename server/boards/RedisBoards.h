#pragma once
// The leaderboards in Redis, shared by every server instance: one sorted set per board (the weekly
// board keyed by its week) and one hash per player with what the boards show of them.
//
// Order: a member is the fixed-width text "<INT64_MAX - value, 19 digits>:<player id, 19 digits>",
// whose byte order is higher values first and equal values by lower player id, exactly, for every
// 64-bit value. Its score is minus the value as a double: Redis orders by score, then by the bytes,
// and since rounding to a double keeps the order, two values that round apart are in order by score
// and two that round alike (above 2^53) by the bytes. The scores only spare Redis most comparisons of
// the texts. A position is ZRANK + 1, a page a ZRANGE.
//
// Every change is one Lua script run atomically by Redis: it compares the row's revision with the one
// held (an older row, sent late by another instance, is dropped), takes the player's old members out
// and puts the new ones in, counts the change in `version` and appends it to `log`, a stream holding
// the row's whole board state (or the week moved to, or the player dropped) with the version it made.
//
// Queries are answered from a copy of the boards in this process's memory (RankBoards), kept current
// from the log: a query asks Redis only for the stamp (one MGET of the rebuild token, week and
// version); when the copy is behind it, one thread reads the log from the copy's last entry and
// applies it while the queries wait (those arriving meanwhile share it), so every answer is as fresh
// as Redis. When the log no longer reaches back to the copy (it keeps the last `logLength` changes,
// about) or a rebuild wrote a new token, the copy is read again whole from the players' hashes. Once
// the copy exists (or NeedsRebuild found the boards filled), a thread of its own also catches it up
// every `followMs`, so that the first query does not wait for the whole copy and a query after a
// burst of another instance's writes seldom waits for more than a few changes.
// Writes go to Redis only: it stays the boards shared by every instance.

// Keys, all under the prefix (`honeycomb:` unless told): `filled` (the finished rebuild's token;
// missing after FLUSHALL or a restart, since Redis runs without persistence; boards that an earlier
// server filled with scores of 0, under the marker `ready`, are filled again), `week`, `weeks` (weeks
// that have a weekly set), `version`, `weekly:<week>`, `best`, `pay`, `p:<id, 19 digits>` (the
// player's hash: revision, binding, ranked values, members, and their own name and picture, so that
// the asker of a query costs one command), `names` and `avatars` (by id, so that a page's names are
// two commands, not one per entry), `log` and `rebuild` (the lock that keeps two instances from rebuilding
// at once).
//
// Failures: connecting and every command have time-outs, and after a failure no connection is tried
// for `retryAfterMs`, so a dead Redis answers at once: a query fails (the service answers -4), and a
// change that could not be sent marks the boards as needing a rebuild from the store.
//
// Thread-safe: each call takes a connection of its own from a small pool.

#include "server/boards/Boards.h"
#include "server/boards/RankBoards.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

struct redisContext;
struct redisReply;

namespace server {

class RedisBoards : public Boards {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 6379;
        int db = 0;  ///< the database number (SELECT)
        std::string prefix = "honeycomb:";
        int connectTimeoutMs = 500;   ///< to open a connection
        int commandTimeoutMs = 1000;  ///< to send a command and read its answer
        int retryAfterMs = 1000;      ///< after a failure, no new connection is tried for this long
        int lockLeaseMs = 60000;      ///< how long an unrenewed rebuild lock holds
        /// Changes the log keeps, about (Redis trims whole nodes): a copy further behind is read again
        /// whole, which takes a while for many players, so it outlasts a burst of writes.
        int logLength = 200000;
        int followMs = 100;  ///< how often the copy is caught up between queries (0: only by queries)
    };

    /// Reads `redis://HOST:PORT[/N]` (N the database number); nullopt with `error` set when it is not one.
    static std::optional<Options> ParseUrl(const std::string& url, std::string& error);

    explicit RedisBoards(Options options);
    ~RedisBoards() override;
    RedisBoards(const RedisBoards&) = delete;
    RedisBoards& operator=(const RedisBoards&) = delete;

    /// Whether Redis answers; `error` says why not.
    bool Ping(std::string& error);

    void Put(const BoardRow& row) override;
    /// One pipeline for all the rows: one round trip.
    bool PutAll(const std::vector<BoardRow>& rows) override;
    bool shared() const override { return true; }
    void SetWeek(std::int64_t week) override;
    std::int64_t week() const override;
    /// From the copy in memory, brought up to Redis's stamp first.
    Found Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length, Entry& mine,
                std::vector<Entry>* page, std::string* stamp = nullptr) const override;
    bool NeedsRebuild() const override;
    /// Fills Redis with every row of `source` (a newer row sent meanwhile by an instance is kept) and
    /// drops the players `source` does not have, under the rebuild lock; the boards answer all along.
    bool Rebuild(const std::function<void(const std::function<void(const BoardRow&)>&)>& source) override;

    /// The last failure's text, for the log.
    std::string lastError() const override;

    /// The member text of a value and player id (exposed for the tests of the order).
    static std::string Member(std::int64_t value, std::int64_t playerId);

private:
    struct ContextFree {
        void operator()(redisContext* context) const;
    };
    using Context = std::unique_ptr<redisContext, ContextFree>;
    class Lease;

    // One query waiting for the stamp.
    struct Asked {
        std::shared_ptr<redisReply> reply;  // the batch's MGET; null when the connection failed
        bool done = false;
        std::condition_variable woken;  // when done, or to send the next batch
    };
    /// Reads the stamp for `asked` together with the queries other threads ask meanwhile: one MGET,
    /// sent after every query of the batch arrived, answers them all.
    void Ask(Asked& asked) const;
    void RunBatch(const std::vector<Asked*>& batch) const;

    bool PutRow(const BoardRow& row);

    Context Take() const;
    void Give(Context context) const;
    void Failed(const std::string& why) const;

    // One change of the log.
    struct Change {
        char kind = 0;  // 'r' a row, 'w' the week moved, 'd' a player dropped
        BoardRow row;   // the row; for 'd' only its id
        std::int64_t week = 0;
    };
    /// Whether the copy holds the boards at `token` and at least `version` and `week`.
    bool Current(const std::string& token, std::int64_t version, std::int64_t week) const;
    /// Brings the copy up to the stamp read: from the log, or whole; false when Redis failed.
    bool CatchUp(const std::string& token, std::int64_t version, std::int64_t week) const;
    /// The log's changes after `logId` (which moves to the last read), each with the next version
    /// after `version` (which moves too); false when Redis failed. `gap` is set when the log no longer
    /// reaches back to `logId` or ends before `upTo`.
    bool ReadLog(Lease& lease, std::string& logId, std::int64_t& version, std::int64_t upTo,
                 std::vector<Change>& changes, bool& gap) const;
    /// Reads the copy whole from the players' hashes, then the log written meanwhile.
    bool Reload(Lease& lease, std::int64_t week) const;
    /// Reads the stamp into `token`, `version` and `week`; false when Redis failed or is not filled.
    bool ReadStamp(const redisReply* reply, std::string& token, std::int64_t& version,
                   std::int64_t& week) const;
    void Follow();

    Options _options;
    std::atomic<std::int64_t> _week{0};
    mutable std::atomic<bool> _missed{false};
    mutable std::mutex _mutex;  // guards the pool, the retry time and the last error
    mutable std::vector<Context> _idle;
    mutable std::chrono::steady_clock::time_point _retryAt{};
    mutable std::string _lastError;
    // Queries wait here while a few threads send batches and read their answers: concurrent queries
    // share Redis's reads and writes instead of each costing a round trip of its own.
    mutable std::mutex _batchMutex;
    mutable std::vector<Asked*> _batch;
    mutable int _batchesOut = 0;
    static constexpr int kBatchesOut =
        1;  // stamp reads in flight at once: the queries meanwhile share the next
    // The copy, its stamp and its place in the log. One thread at a time catches it up (under
    // _catchUpMutex); queries read it shared.
    mutable std::mutex _catchUpMutex;
    mutable std::shared_mutex _copyMutex;
    mutable std::unique_ptr<RankBoards> _copy;
    mutable std::string _copyToken, _copyLogId;
    mutable std::int64_t _copyVersion = 0;
    mutable std::atomic<bool> _wantCopy{false};  // the boards were found filled: read the copy ahead
    std::mutex _followMutex;
    mutable std::condition_variable _followSignal;
    bool _stopping = false;
    std::thread _follower;  // last: it stops before the members it uses go
};

}  // namespace server
