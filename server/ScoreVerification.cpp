/*
 * Limits how often scores may be submitted and checks a claimed score by replaying the recorded
 * game. ReplayOnPool queues a replay on a fixed set of threads and hands back a future; Replay
 * parses the log, makes sure each difficulty table it names is held, runs the rules and compares
 * the score. The tables are shared by the replay threads and AddTable under their own mutex. Rate
 * limiting is separate from the replay, so callers have to ask for it themselves.
 */
#include "server/ScoreVerification.h"

#include "server/store/Store.h"

#include <algorithm>

#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/Stream.h"

namespace server {

// Tokens come back continuously up to a full minute's worth: at 30 per minute, 2000 ms restore
// one. A clock that steps back counts as no time passed.
double RateLimiter::Refilled(const Bucket& bucket, std::int64_t nowMs) const {
    const double elapsed = double(std::max<std::int64_t>(0, nowMs - bucket.lastMs));
    return std::min(double(_perMinute), bucket.tokens + elapsed * _perMinute / 60'000.0);
}

bool RateLimiter::Allow(const std::string& key, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto found = _buckets.find(key);
    if (found == _buckets.end()) {
        if (_buckets.size() >= kMaxKeys) {
            // Keys that have filled up again behave as new ones: forgetting them changes nothing.
            std::erase_if(_buckets, [&](const auto& entry) {
                return Refilled(entry.second, nowMs) >= double(_perMinute);
            });
            // If no bucket could be forgotten, a new key is refused, which keeps the map's size
            // bounded.
            if (_buckets.size() >= kMaxKeys) return false;
        }
        // A new key starts with a full bucket, so a burst of a whole minute's allowance is
        // possible at first.
        found = _buckets.emplace(key, Bucket{double(_perMinute), nowMs}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = Refilled(bucket, nowMs);
    // The time never moves back; otherwise, after a clock step, the same interval would be
    // refilled twice.
    bucket.lastMs = std::max(bucket.lastMs, nowMs);
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

// Spends nothing and reserves nothing, so a later Allow can still answer false.
bool RateLimiter::HasRoom(const std::string& key, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto found = _buckets.find(key);
    return found == _buckets.end() || Refilled(found->second, nowMs) >= 1.0;
}

ReplayPool::ReplayPool(int threads, size_t queue) : _capacity(queue) {
    // At least one thread is started, since with none a queued task would never run and its future
    // would never be ready.
    for (int i = 0; i < std::max(1, threads); ++i) _threads.emplace_back([this] { Loop(); });
}

ReplayPool::~ReplayPool() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _signal.notify_all();
    for (std::thread& thread : _threads) thread.join();
}

bool ReplayPool::Post(std::function<void()> task) {
    {
        std::lock_guard lock(_mutex);
        // Only waiting tasks count towards the capacity; those already running have left the
        // queue. A full queue refuses at once instead of blocking the caller.
        if (_stopping || _tasks.size() >= _capacity) return false;
        _tasks.push_back(std::move(task));
    }
    _signal.notify_one();
    return true;
}

void ReplayPool::Loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(_mutex);
            _signal.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            // Stopping alone does not end the thread: tasks already queued are run first, so the
            // destructor's join waits for all of them.
            if (_tasks.empty()) return;  // stopping with nothing left to run
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        // Run without the lock, so other threads can take tasks meanwhile. An exception leaving
        // the task would end the process, so tasks have to catch their own.
        task();
    }
}

ScoreVerification::ScoreVerification(const ServerConfig& config, std::function<void(const std::string&)> warn)
    : _perPlayer(config.verification.perPlayerPerMinute),
      _perAddress(config.verification.perAddressPerMinute),
      _pool(std::make_unique<ReplayPool>(config.verification.threads, size_t(config.verification.queue))) {
    std::string error;
    _rules = rules::LoadRuleAssets(config.rulesDir, &error);
    if (_rules) {
        auto served = std::make_unique<rules::SupplyConfig>(
            rules::SupplyFromDocument(nlohmann::json(config.gameConfig), _rules->defaults));
        // The version is copied out before the table is moved into the map. A failed load of the
        // rules leaves the map empty, and Replay then answers with its own error code.
        _servedVersion = served->version;
        _tables.emplace(_servedVersion, std::move(served));
    } else if (warn) {
        warn("recorded games cannot be verified: " + error);
    }
}

ScoreVerification::~ScoreVerification() {
    _pool.reset();  // its threads finish the queued replays, which read the rules
}

// Reads only the header: 4 characters of prefix and 16 hex digits make 20, and anything longer
// must go on with a space. The seed is parsed and written again, so the id has the same form as
// the gameId that Replay fills in.
std::optional<std::string> ScoreVerification::GameIdOf(const std::string& log) {
    if (log.size() < 20 || log.compare(0, 4, "hc1 ") != 0) return std::nullopt;
    if (log.size() > 20 && log[20] != ' ') return std::nullopt;
    auto seed = rules::ParseHex64(std::string_view(log).substr(4, 16));
    if (!seed) return std::nullopt;
    return rules::Hex64(*seed);
}

const rules::SupplyConfig* ScoreVerification::Table(const std::string& version) const {
    std::lock_guard lock(_tablesMutex);
    auto found = _tables.find(version);
    // The pointer is used after the lock is released, so a table must not be erased or replaced
    // while replays run. Adding others is harmless, because each table is a separate heap object
    // that the map does not move.
    return found == _tables.end() ? nullptr : found->second.get();
}

void ScoreVerification::AddTable(const std::string& version, const std::string& document) {
    if (!_rules) return;
    // With exceptions turned off, a malformed document gives a discarded value, and the call then
    // adds nothing.
    auto parsed = nlohmann::json::parse(document, nullptr, false);
    if (parsed.is_discarded()) return;
    auto table = std::make_unique<rules::SupplyConfig>(rules::SupplyFromDocument(parsed, _rules->defaults));
    // The kept document decides the table's rows; its name is the version it was kept under.
    table->version = version;
    std::lock_guard lock(_tablesMutex);
    // A version that is already held keeps its first table, as emplace does not overwrite. Once
    // kMaxTables is reached, new ones are dropped without notice, and logs naming them are
    // refused.
    if (_tables.size() < kMaxTables) _tables.emplace(version, std::move(table));
}

bool ScoreVerification::AllowPlayer(std::int64_t playerId, std::int64_t nowMs) {
    return _perPlayer.Allow(std::to_string(playerId), nowMs);
}

bool ScoreVerification::AllowAddress(const std::string& peer, std::int64_t nowMs) {
    return _perAddress.Allow(peer, nowMs);
}

ScoreVerification::Outcome ScoreVerification::Replay(const std::string& text, std::int64_t claimed) const {
    Outcome outcome;
    if (!_rules) {
        outcome.ec = -4;
        outcome.reason = "the server cannot replay games";
        return outcome;
    }
    std::string error;
    auto log = rules::MoveLog::Parse(text, &error);
    if (!log) {
        outcome.ec = kLogRefused;
        outcome.reason = error;
        return outcome;
    }
    // Set before the checks that follow, so a refusal from here on still tells which game it was.
    outcome.gameId = rules::Hex64(log->seed);
    std::vector<std::string> named = log->tables;
    named.push_back(log->tableVersion);
    for (const std::string& version : named) {
        // Every missing version is collected once, so a caller can add them all and replay again.
        // If the log lists A and B with B as its own table and neither is held, the result is A,
        // B; the reason names only A.
        if (!Table(version) && std::find(outcome.missingTables.begin(), outcome.missingTables.end(),
                                         version) == outcome.missingTables.end())
            outcome.missingTables.push_back(version);
    }
    if (!outcome.missingTables.empty()) {
        outcome.ec = kLogRefused;
        outcome.reason =
            "the log's difficulty table \"" + outcome.missingTables.front() + "\" is not one served";
        return outcome;
    }
    const rules::ReplayRules replayRules{_rules->board, _rules->slots,
                                         [this](const std::string& version) { return Table(version); },
                                         _rules->revivalScore};
    const rules::Verdict verdict = rules::Replay(replayRules, *log, false);
    // Copied before the verdict is judged, so a refused replay reports its score and placements
    // too.
    outcome.score = verdict.score;
    outcome.placements = verdict.placements;
    if (!verdict.ok) {
        outcome.ec = kLogRefused;
        outcome.reason = verdict.reason;
        return outcome;
    }
    if (verdict.score != claimed) {
        outcome.ec = kScoreMismatch;
        outcome.reason =
            "the game replays to " + std::to_string(verdict.score) + ", not " + std::to_string(claimed);
        return outcome;
    }
    return outcome;
}

std::optional<std::future<ScoreVerification::Outcome>> ScoreVerification::ReplayOnPool(std::string log,
                                                                                       std::int64_t claimed) {
    // The promise is shared because std::function needs a copyable callable and a promise can only
    // be moved.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> result = promise->get_future();
    const bool queued = _pool->Post([this, promise, log = std::move(log), claimed] {
        try {
            promise->set_value(Replay(log, claimed));
        } catch (...) {
            // Passes the exception to whoever reads the future; it must not escape into the pool
            // thread.
            promise->set_exception(std::current_exception());
        }
    });
    if (!queued) return std::nullopt;
    return result;
}

void ScoreVerification::RecordClaim(StoreConnection& store, std::int64_t playerId, const std::string& key,
                                    std::int64_t value, std::int64_t week) {
    ClaimedScores claims = store.LoadClaimedScores(playerId);
    if (key == "bestScore") {
        claims.bestScore = std::max(claims.bestScore.value_or(0), value);
    } else {
        // A best from another week counts as 0. With 800 stored for week 12, a claim of 500 leaves
        // 800 in week 12 but gives 500 in week 13. Any key other than bestScore is handled here as
        // weekly.
        claims.weeklyBest = std::max(claims.weeklyWeek == week ? claims.weeklyBest.value_or(0) : 0, value);
        claims.weeklyWeek = week;
    }
    store.SaveClaimedScores(playerId, claims);
}

}  // namespace server
