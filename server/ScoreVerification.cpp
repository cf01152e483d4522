#include "server/ScoreVerification.h"

#include "server/store/Store.h"

#include <algorithm>

#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/Stream.h"

namespace server {

ScoreVerification::ScoreVerification(const ServerConfig& config,
                                     std::function<void(const std::string&)> warn) {
    std::string error;
    _rules = rules::LoadRuleAssets(config.rulesDir, &error);
    if (_rules) {
        _supply = rules::SupplyFromDocument(nlohmann::json(config.gameConfig), _rules->defaults);
    } else if (warn) {
        warn("recorded games cannot be verified: " + error);
    }
}

ScoreVerification::~ScoreVerification() = default;

ScoreVerification::Outcome ScoreVerification::Verify(StoreConnection& store, std::int64_t playerId,
                                                     const std::string& text, std::int64_t claimed,
                                                     std::int64_t nowMs) {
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
    outcome.gameId = rules::Hex64(log->seed);
    if (store.IsGameVerified(outcome.gameId)) {
        outcome.ec = kGameKnown;
        outcome.reason = "the game " + outcome.gameId + " has been verified already";
        return outcome;
    }
    const rules::Verdict verdict = rules::Replay(_rules->board, _supply, _rules->slots, *log, false);
    outcome.score = verdict.score;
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
    store.InsertVerifiedGame(outcome.gameId, playerId, verdict.score, std::int64_t(verdict.placements),
                             nowMs);
    return outcome;
}

void ScoreVerification::RecordClaim(StoreConnection& store, std::int64_t playerId, const std::string& key,
                                    std::int64_t value, std::int64_t week) {
    ClaimedScores claims = store.LoadClaimedScores(playerId);
    if (key == "bestScore") {
        claims.bestScore = std::max(claims.bestScore.value_or(0), value);
    } else {
        claims.weeklyBest = std::max(claims.weeklyWeek == week ? claims.weeklyBest.value_or(0) : 0, value);
        claims.weeklyWeek = week;
    }
    store.SaveClaimedScores(playerId, claims);
}

}  // namespace server
