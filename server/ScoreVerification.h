#pragma once
// Verified scores. A game that beat its player's best sends its move log ("verifyGame"); the server
// replays it with the rule core over the game's own rule assets and the difficulty table it serves, and
// only a log whose every event the rules accept, and which comes to the score the game claims, raises the
// player's ranked "bestScore" and "weeklyBestScore" (a game left for a new one counts as far as it went). A
// game (its seed) is verified once. Score uploads through "updatePlayerData" are kept here as claims, for the
// record, and ranked only when the configuration says so (rankUnverifiedScores, for a peer that cannot send
// logs).
//
// Runs on a writer thread of the service, inside the request's transaction, over the store's verified
// games and claims.

#include "server/ServerConfig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rules/Supply.h"
#include "rules/assets/RuleAssets.h"

namespace server {

class StoreConnection;

class ScoreVerification {
public:
    /// What a log came to.
    struct Outcome {
        int ec = 0;          ///< 0, or one of the refusal codes of GameService ("verifyGame")
        std::string reason;  ///< why it was refused
        std::int64_t score = 0;
        std::string gameId;  ///< the game's seed, 16 hex digits
    };

    /// Loads the rules (an unreadable rule folder leaves every log refused, logged through `warn`).
    ScoreVerification(const ServerConfig& config, std::function<void(const std::string&)> warn);
    ~ScoreVerification();

    /// Whether logs can be replayed at all.
    bool rulesReady() const { return _rules.has_value(); }

    /// Replays `log` for `playerId`, compares it with `claimed` and, when it verifies, remembers the game
    /// in `store`. Store failures throw (StoreError; StoreConflict when the game was recorded meanwhile).
    Outcome Verify(StoreConnection& store, std::int64_t playerId, const std::string& log,
                   std::int64_t claimed, std::int64_t nowMs);
    /// Keeps an uploaded, unverified best ("bestScore" or "weeklyBestScore" of `week`) for the record.
    static void RecordClaim(StoreConnection& store, std::int64_t playerId, const std::string& key,
                            std::int64_t value, std::int64_t week);

    /// Refusal codes of "verifyGame".
    static constexpr int kLogRefused = -9;
    static constexpr int kGameKnown = -10;
    static constexpr int kScoreMismatch = -11;

private:
    std::optional<rules::RuleSet> _rules;
    rules::SupplyConfig _supply;
};

}  // namespace server
