/*
 * Checks claimed scores by replaying the recorded game, and keeps unverified claims in a table
 * apart from the players' ranked values. The constructor loads the rules, creates the tables, may
 * move older ranked values over, and then compiles the statements. Verify parses a log, looks its
 * game up, replays it and compares the scores; the game is recorded only when all of that passes.
 * RecordClaim needs just the database, so it works even when the rules did not load and Verify can
 * only answer with an error.
 */
#include "server/ScoreVerification.h"

#include "server/Statement.h"

#include <sqlite3.h>

#include <algorithm>

#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/Stream.h"

namespace server {

namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS verified_games (
    game_id TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    placements INTEGER NOT NULL,
    verified_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS claimed_scores (
    player_id INTEGER PRIMARY KEY REFERENCES players(id),
    best_score INTEGER,
    weekly_best INTEGER,
    weekly_week INTEGER
);
)sql";

// Ranked values written before scores were verified become claims, once.
const char* const kMoveUnverified = R"sql(
INSERT OR IGNORE INTO claimed_scores (player_id, best_score, weekly_best, weekly_week)
    SELECT id, best_score, weekly_best, weekly_week FROM players
    WHERE best_score IS NOT NULL OR weekly_best IS NOT NULL;
UPDATE players SET best_score = NULL, weekly_best = NULL, weekly_week = NULL;
)sql";

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

ScoreVerification::ScoreVerification(sqlite3* db, const ServerConfig& config,
                                     std::function<void(const std::string&)> warn)
    : _db(db) {
    std::string error;
    _rules = rules::LoadRuleAssets(config.rulesDir, &error);
    if (_rules) {
        _supply = rules::SupplyFromDocument(nlohmann::json(config.gameConfig), _rules->defaults);
    } else if (warn) {
        warn("recorded games cannot be verified: " + error);
    }
    Statement has(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'claimed_scores'");
    // Read before the schema runs, because CREATE TABLE IF NOT EXISTS would hide whether the table
    // is new. A new table is what triggers the move of old values, unless rankUnverifiedScores
    // keeps them in players.
    const bool existed = has.ok() && has.Step() && has.Int(0) > 0;
    if (!Exec(db, kSchema)) return;
    if (!existed && !config.rankUnverifiedScores && !Exec(db, kMoveUnverified)) return;
    _findGame = std::make_unique<Statement>(db, "SELECT player_id FROM verified_games WHERE game_id = ?1");
    _insertGame = std::make_unique<Statement>(db,
                                              "INSERT INTO verified_games (game_id, player_id, score, "
                                              "placements, verified_ms) VALUES (?1, ?2, ?3, ?4, ?5)");
    _findClaim = std::make_unique<Statement>(
        db, "SELECT best_score, weekly_best, weekly_week FROM claimed_scores WHERE player_id = ?1");
    _upsertClaim = std::make_unique<Statement>(
        db,
        "INSERT INTO claimed_scores (player_id, best_score, weekly_best, weekly_week) VALUES (?1, ?2, ?3, "
        "?4) "
        "ON CONFLICT (player_id) DO UPDATE SET best_score = ?2, weekly_best = ?3, weekly_week = ?4");
    _ok = _findGame->ok() && _insertGame->ok() && _findClaim->ok() && _upsertClaim->ok();
}

ScoreVerification::~ScoreVerification() = default;

ScoreVerification::Outcome ScoreVerification::Verify(std::int64_t playerId, const std::string& text,
                                                     std::int64_t claimed, std::int64_t nowMs) {
    Outcome outcome;
    if (!_ok || !_rules) {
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
    // The seed is the game's identity: two logs with the same seed count as one game, whichever
    // player sends them.
    outcome.gameId = rules::Hex64(log->seed);
    Statement& find = _findGame->Reset().Bind(1, std::string_view(outcome.gameId));
    const bool known = find.Step();
    // Kept apart from `known`, because a Step that gives false may mean either no row or an error.
    const bool failed = find.failed();
    find.Reset();
    if (failed) {
        outcome.ec = -4;
        return outcome;
    }
    if (known) {
        outcome.ec = kGameKnown;
        outcome.reason = "the game " + outcome.gameId + " has been verified already";
        return outcome;
    }
    const rules::Verdict verdict = rules::Replay(_rules->board, _supply, _rules->slots, *log, false);
    // Copied before the verdict is checked, so a refused outcome carries the replay's score too.
    outcome.score = verdict.score;
    if (!verdict.ok) {
        outcome.ec = kLogRefused;
        outcome.reason = verdict.reason;
        return outcome;
    }
    // A mismatch returns before the insert, so the game stays unrecorded and can be sent again
    // with the right score. If 1200 is claimed and the replay gives 1150, ec is kScoreMismatch.
    if (verdict.score != claimed) {
        outcome.ec = kScoreMismatch;
        outcome.reason =
            "the game replays to " + std::to_string(verdict.score) + ", not " + std::to_string(claimed);
        return outcome;
    }
    if (!_insertGame->Reset()
             .Bind(1, std::string_view(outcome.gameId))
             .Bind(2, playerId)
             .Bind(3, verdict.score)
             .Bind(4, std::int64_t(verdict.placements))
             .Bind(5, nowMs)
             .Run()) {
        outcome.ec = -4;
        return outcome;
    }
    return outcome;
}

// Merges one claim into the player's row. The upsert writes all three value columns, so the stored
// values are read first and those this key does not touch are bound back, NULL included. Any key
// other than "bestScore" is taken as the weekly one.
bool ScoreVerification::RecordClaim(std::int64_t playerId, const std::string& key, std::int64_t value,
                                    std::int64_t week) {
    if (!_ok) return false;
    std::optional<std::int64_t> best, weekly, weeklyWeek;
    Statement& find = _findClaim->Reset().Bind(1, playerId);
    if (find.Step()) {
        if (!find.IsNull(0)) best = find.Int(0);
        if (!find.IsNull(1)) weekly = find.Int(1);
        if (!find.IsNull(2)) weeklyWeek = find.Int(2);
    }
    find.Reset();
    if (key == "bestScore") {
        best = std::max(best.value_or(0), value);
    } else {
        // A stored weekly best counts only for its own week: with 900 held for week 10, a claim of
        // 300 leaves 900 in week 10 but gives 300 in week 11.
        weekly = std::max(weeklyWeek == week ? weekly.value_or(0) : 0, value);
        weeklyWeek = week;
    }
    Statement& s = _upsertClaim->Reset().Bind(1, playerId);
    auto bind = [&s](int index, const std::optional<std::int64_t>& v) {
        if (v)
            s.Bind(index, *v);
        else
            s.BindNull(index);
    };
    bind(2, best);
    bind(3, weekly);
    bind(4, weeklyWeek);
    return s.Run();
}

}  // namespace server
