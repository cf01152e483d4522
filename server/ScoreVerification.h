#pragma once
// Verified scores. A game that beat its player's best sends its move log ("verifyGame"); the server
// replays it with the rule core over the game's own rule assets and the difficulty tables it has served,
// and only a log whose every event the rules accept, and which comes to the score the game claims, raises
// the player's ranked "bestScore" and "weeklyBestScore" (a game left for a new one counts as far as it
// went). A game (its seed) is verified once. Score uploads through "updatePlayerData" are kept here as
// claims, for the record, and ranked only when the configuration says so (rankUnverifiedScores, for a
// peer that cannot send logs).
//
// A verification runs in three steps so that replays never hold the writers: a check on a writer (the
// session, the player's rate, the seed issued to the player and unused, a claimed score above the
// player's verified best: a log that cannot raise a best is refused without its replay), the replay on a
// bounded pool of threads of its own (a full queue answers busy at once), and the result written on a
// writer like any update. Rates are limited per player and per client address, in this instance's
// memory.
//
// Seeds: "gameSeed" issues a game's seed (64 bits from the kernel) to the player; a log is accepted only
// with a seed issued to its player and not used by a verified game yet (unless requireIssuedSeed is off).
// Every difficulty table the server serves is kept in the store under its version, so a log whose
// refills name an older table (MoveLog "T" events) replays with the very table it was played with.

#include "server/ServerConfig.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rules/Supply.h"
#include "rules/assets/RuleAssets.h"

namespace server {

class StoreConnection;

/// Requests allowed per key and minute: a burst of `perMinute`, then one per 60/perMinute s. Keeps at
/// most kMaxKeys keys (a full table forgets the keys that have filled up again).
class RateLimiter {
public:
    static constexpr size_t kMaxKeys = 100'000;

    explicit RateLimiter(int perMinute) : _perMinute(perMinute > 0 ? perMinute : 1) {}
    /// Takes one request of `key` at `nowMs`; false when the key has none left.
    bool Allow(const std::string& key, std::int64_t nowMs);
    /// Whether `key` has a request left at `nowMs`, taking none.
    bool HasRoom(const std::string& key, std::int64_t nowMs);

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t lastMs = 0;
    };
    double Refilled(const Bucket& bucket, std::int64_t nowMs) const;

    int _perMinute;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

/// A fixed number of threads running tasks from a bounded queue.
class ReplayPool {
public:
    ReplayPool(int threads, size_t queue);
    ~ReplayPool();
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;

    /// Queues `task`; false (and nothing queued) when the queue is full or the pool stops.
    bool Post(std::function<void()> task);

private:
    void Loop();

    size_t _capacity;
    std::mutex _mutex;
    std::condition_variable _signal;
    std::deque<std::function<void()>> _tasks;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

class ScoreVerification {
public:
    /// What a log came to.
    struct Outcome {
        int ec = 0;          ///< 0, or one of the refusal codes of GameService ("verifyGame")
        std::string reason;  ///< why it was refused
        std::int64_t score = 0;
        std::int64_t placements = 0;
        std::string gameId;  ///< the game's seed, 16 hex digits
        /// Table versions the log names that this instance has not loaded yet (the replay waits for them).
        std::vector<std::string> missingTables;
    };

    /// Loads the rules (an unreadable rule folder leaves every log refused, logged through `warn`) and
    /// starts the replay pool.
    ScoreVerification(const ServerConfig& config, std::function<void(const std::string&)> warn);
    ~ScoreVerification();

    /// Whether logs can be replayed at all.
    bool rulesReady() const { return _rules.has_value(); }
    /// The version of the difficulty table this instance serves.
    const std::string& servedVersion() const { return _servedVersion; }

    /// The game id (seed, 16 hex digits) of a log's header, read without parsing the rest; nullopt when
    /// the text does not start as a log.
    static std::optional<std::string> GameIdOf(const std::string& log);

    /// Replays `log` and compares it with `claimed`; touches no store. Safe from any thread.
    Outcome Replay(const std::string& log, std::int64_t claimed) const;
    /// Replay() on the pool; nullopt at once when its queue is full.
    std::optional<std::future<Outcome>> ReplayOnPool(std::string log, std::int64_t claimed);

    /// Loads a kept table document under `version` (ignored when one is loaded already, or when
    /// kMaxTables are).
    void AddTable(const std::string& version, const std::string& document);
    static constexpr size_t kMaxTables = 256;

    /// Takes one verification of the player, or of the client address; false when over its rate.
    bool AllowPlayer(std::int64_t playerId, std::int64_t nowMs);
    bool AllowAddress(const std::string& peer, std::int64_t nowMs);
    /// Whether the address has a verification left, taking none.
    bool AddressHasRoom(const std::string& peer, std::int64_t nowMs) {
        return _perAddress.HasRoom(peer, nowMs);
    }

    /// Keeps an uploaded, unverified best ("bestScore" or "weeklyBestScore" of `week`) for the record.
    static void RecordClaim(StoreConnection& store, std::int64_t playerId, const std::string& key,
                            std::int64_t value, std::int64_t week);

    /// Refusal codes of "verifyGame".
    static constexpr int kLogRefused = -9;
    static constexpr int kGameKnown = -10;
    static constexpr int kScoreMismatch = -11;
    static constexpr int kTooMany = -12;
    static constexpr int kBusy = -13;
    static constexpr int kNotBetter = -14;
    static constexpr int kSeedNotIssued = -15;

private:
    const rules::SupplyConfig* Table(const std::string& version) const;

    std::optional<rules::RuleSet> _rules;
    std::string _servedVersion;
    mutable std::mutex _tablesMutex;
    std::map<std::string, std::unique_ptr<rules::SupplyConfig>> _tables;
    RateLimiter _perPlayer;
    RateLimiter _perAddress;
    std::unique_ptr<ReplayPool> _pool;
};

}  // namespace server
