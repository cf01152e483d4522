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
// and puts the new ones in, and counts the change in `version`. A query is one script too, one round
// trip. Each instance keeps the pages it fetched with the boards' stamp at that moment (rebuild token,
// version, week); Redis sends a page again only when the stamp has moved, so every answer is as fresh
// as Redis and an unchanged page costs Redis only the player's own lookup.
//
// Keys, all under the prefix (`honeycomb:` unless told): `filled` (the finished rebuild's token;
// missing after FLUSHALL or a restart, since Redis runs without persistence; boards that an earlier
// server filled with scores of 0, under the marker `ready`, are filled again), `week`, `weeks` (weeks
// that have a weekly set), `version`, `weekly:<week>`, `best`, `pay`, `p:<id, 19 digits>` (the
// player's hash: revision, binding, ranked values, members, and their own name and picture, so that
// the asker of a query costs one command), `names` and `avatars` (by id, so that a page's names are
// two commands, not one per entry) and `rebuild` (the lock that keeps two instances from rebuilding
// at once).
//
// Failures: connecting and every command have time-outs, and after a failure no connection is tried
// for `retryAfterMs`, so a dead Redis answers at once: a query fails (the service answers -4), and a
// change that could not be sent marks the boards as needing a rebuild from the store.
//
// Thread-safe: each call takes a connection of its own from a small pool.

#include "server/boards/Boards.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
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
    void PutAll(const std::vector<BoardRow>& rows) override;
    void SetWeek(std::int64_t week) override;
    std::int64_t week() const override;
    /// Without a `stamp`, the page comes from this object's own copies, sent again only when the
    /// boards moved.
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

    // One query waiting for its answer in the batch.
    struct Asked {
        std::vector<std::string> args;
        redisReply* reply = nullptr;  // owned by the asker once done
        bool done = false;
        std::condition_variable woken;  // when done, or to send the next batch
    };
    /// Runs the query script with `asked.args` in one pipeline with the queries other threads ask
    /// meanwhile; the reply stays null when the connection failed.
    void Ask(Asked& asked) const;
    void RunBatch(const std::vector<Asked*>& batch) const;

    Context Take() const;
    void Give(Context context) const;
    void Failed(const std::string& why) const;

    // A page as Redis last sent it, with the boards' stamp at that moment.
    struct CachedPage {
        std::string stamp;
        std::vector<Entry> entries;
    };
    using PageKey = std::tuple<int, std::int64_t, std::int64_t>;  // board, first position, length
    static constexpr size_t kHeldPages = 512;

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
    static constexpr int kBatchesOut = 4;  // batches in flight at once, so Redis never waits for one
    mutable std::mutex _pagesMutex;
    mutable std::map<PageKey, CachedPage> _pages;
};

}  // namespace server
