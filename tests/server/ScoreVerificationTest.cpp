// Verified scores through GameService: recorded games replayed with the rule core decide the ranked
// bests and the weekly settlement; forged uploads and tampered logs never reach the boards.
#include "server/ScoreVerification.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "rules/Game.h"
#include "rules/assets/RuleAssets.h"
#include "server/GameService.h"
#include "support/SessionBook.h"
#include "support/TestStores.h"
#include "support/WechatProof.h"

namespace server {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 24 * kHourMs;
// 2026-03-04 (a Wednesday) 10:00 UTC+8; the week ends on Monday 2026-03-09 00:00.
constexpr std::int64_t kStartMs = 1'772'589'600'000;
constexpr std::int64_t kWeekEndMs = kStartMs + 4 * kDayMs + 14 * kHourMs;

const rules::RuleSet& Rules() {
    static const rules::RuleSet set = *rules::LoadRuleAssets(ServerConfig::Defaults().rulesDir);
    return set;
}

// A whole game from `seed`, played by taking the first fitting placement (the revival used once).
struct Played {
    rules::MoveLog log;
    std::int64_t score = 0;
};
Played PlayGame(std::uint64_t seed) {
    const rules::RuleSet& set = Rules();
    Played played;
    played.log.seed = seed;
    played.log.tableVersion = set.defaults.version;
    played.log.slots = set.slots;
    rules::Game game(set.board, set.defaults, set.slots, seed);
    for (;;) {
        rules::MoveEvent event{rules::MoveEvent::Kind::Revive, 0, 0};
        if (game.HasMove()) {
            for (int slot = 0; slot < set.slots && event.kind != rules::MoveEvent::Kind::Place; ++slot) {
                const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
                const int anchor = s < 0 ? -1 : set.board.FirstFit(s, game.free());
                if (anchor >= 0) event = {rules::MoveEvent::Kind::Place, slot, anchor};
            }
        } else if (game.revived()) {
            break;
        }
        EXPECT_FALSE(game.Apply(event));
        played.log.events.push_back(event);
    }
    played.score = game.score();
    return played;
}

class ScoreVerificationTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-verify-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
        Open(ServerConfig::Defaults());
    }
    void TearDown() override {
        _service.reset();
        _store.reset();
    }
    void Open(ServerConfig config) {
        _service.reset();
        config.weekRankBrackets = {{1, 1, 1, 2000, "冠军"}, {2, 2, 3, 500, "亚军"}};
        _service = _store->Service(std::move(config), _clock);
        ASSERT_NE(_service, nullptr);
        _service->SetWarningSink([this](const std::string& w) { _warnings.push_back(w); });
        ASSERT_TRUE(_service->ok());
    }
    // Handles `request` with the session last issued to its "playerid", as the game sends it.
    Json Call(const Json& request) { return _sessionBook.Call(*_service, request); }

    std::int64_t Player() {
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        const std::int64_t id = login["playerid"].get<std::int64_t>();
        EXPECT_EQ(Call(testsupport::BindRequest(id, "wx-" + std::to_string(id)))["ec"], 0);
        return id;
    }
    std::string SessionOf(std::int64_t id) { return _sessionBook.Of(id); }
    Json Verify(std::int64_t id, const std::string& log, std::int64_t score) {
        return Call({{"action", "verifyGame"}, {"playerid", id}, {"log", log}, {"score", score}});
    }
    Json Upload(std::int64_t id, Json values) {
        return Call({{"action", "updatePlayerData"}, {"playerid", id}, {"rankInfo", json::Write(values)}});
    }
    // The player's own entry on a board: (place, value).
    std::pair<std::int64_t, std::int64_t> Mine(const char* board, std::int64_t id) {
        Json answer = Call({{"action", "rankGet"}, {"rankName", board}, {"playerid", id}, {"info", "[]"}});
        const Json& mine = answer["mine"];
        auto number = [&mine](const char* key) {
            return mine.contains(key) && mine[key].is_number_integer() ? mine[key].get<std::int64_t>() : 0;
        };
        return {number("rankIndex"), number("value")};
    }
    Json Rewards(std::int64_t id) {
        return Call({{"action", "getWeekRankCanWithdrawData"}, {"playerid", id}})["data"];
    }

    ManualClock _clock{kStartMs};
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameService> _service;
    SessionBook _sessionBook;
    std::vector<std::string> _warnings;
};

// Tests of the SQLite file itself (its old forms, read and written directly).
class ScoreVerificationTestSqlite : public ScoreVerificationTest {};

TEST_P(ScoreVerificationTest, AVerifiedGameReachesTheBoardsOnceAndForgedUploadsDoNot) {
    const std::int64_t id = Player();
    const Played game = PlayGame(1001);
    ASSERT_GT(game.score, 0);
    // A forged upload far above it is kept as a claim but never ranked.
    EXPECT_EQ(
        Upload(id, {{"weeklyBestScore", 9223372036854775807LL}, {"bestScore", 9223372036854775807LL}})["ec"],
        0);
    EXPECT_EQ(Mine("weeklyBestScore", id).first, 0);
    EXPECT_EQ(Mine("bestScore", id).first, 0);

    Json answer = Verify(id, game.log.Write(), game.score);
    ASSERT_EQ(answer["ec"], 0) << json::Write(answer);
    EXPECT_EQ(answer["score"], game.score);
    EXPECT_EQ(Mine("weeklyBestScore", id), std::make_pair(std::int64_t(1), game.score));
    EXPECT_EQ(Mine("bestScore", id), std::make_pair(std::int64_t(1), game.score));

    // The same game again, by this player or another, is refused; the boards stay as they are.
    EXPECT_EQ(Verify(id, game.log.Write(), game.score)["ec"], ScoreVerification::kGameKnown);
    const std::int64_t other = Player();
    EXPECT_EQ(Verify(other, game.log.Write(), game.score)["ec"], ScoreVerification::kGameKnown);
    EXPECT_EQ(Mine("weeklyBestScore", other).first, 0);

    // A lower verified game keeps the best.
    const Played lower = PlayGame(1002);
    ASSERT_EQ(Verify(id, lower.log.Write(), lower.score)["ec"], 0);
    EXPECT_EQ(Mine("bestScore", id).second, std::max(game.score, lower.score));
}

TEST_P(ScoreVerificationTest, TamperedLogsAreRefusedWithTheirReason) {
    const std::int64_t id = Player();
    const Played game = PlayGame(2002);
    size_t place = 0;
    while (game.log.events[place].kind != rules::MoveEvent::Kind::Place) ++place;
    rules::MoveLog moved = game.log;
    moved.events[place].anchor = (moved.events[place].anchor + 1) % 61;
    rules::MoveLog cut = game.log;
    cut.events.resize(cut.events.size() / 2);
    rules::MoveLog otherTable = game.log;
    otherTable.tableVersion = "2.0.0";
    struct Case {
        const char* what;
        std::string log;
        std::int64_t score;
        int ec;
    } cases[] = {
        {"one placement changed", moved.Write(), game.score, ScoreVerification::kLogRefused},
        {"the score edited", game.log.Write(), game.score + 1, ScoreVerification::kScoreMismatch},
        {"a game cut short, claiming the whole score", cut.Write(), game.score,
         ScoreVerification::kScoreMismatch},
        {"another difficulty table", otherTable.Write(), game.score, ScoreVerification::kLogRefused},
        {"no log at all", "hello", game.score, ScoreVerification::kLogRefused},
        {"an oversized log", "hc1 0000000000000001 0.0.0 3" + std::string(70000, 'R'), 1,
         ScoreVerification::kLogRefused},
        {"a negative score", game.log.Write(), -5, ec::kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json answer = Verify(id, c.log, c.score);
        EXPECT_EQ(answer["ec"], c.ec) << json::Write(answer);
        if (c.ec != ec::kMissing) {
            EXPECT_TRUE(answer["reason"].is_string() && !answer["reason"].get<std::string>().empty());
        }
    }
    EXPECT_EQ(Call({{"action", "verifyGame"}, {"playerid", id}, {"score", 1}})["ec"], ec::kMissing);
    EXPECT_EQ(Call({{"action", "verifyGame"}, {"playerid", id}, {"log", "x"}, {"score", "1"}})["ec"],
              ec::kMissing);
    // No session names an unknown player; a log sent for the player without its session, or with another
    // player's, is refused before it is replayed.
    EXPECT_EQ(Verify(987654, game.log.Write(), game.score)["ec"], ec::kNoSession);
    const Json request = {
        {"action", "verifyGame"}, {"playerid", id}, {"log", game.log.Write()}, {"score", game.score}};
    EXPECT_EQ(_service->Handle(request)["ec"], ec::kNoSession);
    const std::int64_t other = Player();
    EXPECT_EQ(_service->Handle(request, SessionOf(other))["ec"], ec::kNoSession);
    EXPECT_EQ(_service->Handle(request, std::string(64, 'a'))["ec"], ec::kNoSession);
    EXPECT_EQ(Mine("weeklyBestScore", id).first, 0);
    // The refused games stay unverified: the true game still verifies afterwards.
    EXPECT_EQ(Verify(id, game.log.Write(), game.score)["ec"], 0);
}

TEST_P(ScoreVerificationTest, TheSettlementPaysOnlyTheVerifiedLeader) {
    const std::int64_t honest = Player();
    const std::int64_t forger = Player();
    const Played game = PlayGame(3003);
    ASSERT_EQ(Verify(honest, game.log.Write(), game.score)["ec"], 0);
    ASSERT_EQ(Upload(forger, {{"weeklyBestScore", game.score * 100}})["ec"], 0);
    _clock.Set(kWeekEndMs + kHourMs);
    Json won = Rewards(honest);
    ASSERT_EQ(won.size(), 1u);
    EXPECT_EQ(won[0]["rankIndex"], 1);
    EXPECT_EQ(won[0]["cash"], 2000);
    EXPECT_EQ(won[0]["rankValue"], game.score);
    EXPECT_TRUE(Rewards(forger).empty());
}

TEST_P(ScoreVerificationTestSqlite, UnverifiedValuesRankOnlyWhenConfiguredAndOldDatabasesStopRankingThem) {
    ServerConfig trusting = ServerConfig::Defaults();
    trusting.rankUnverifiedScores = true;
    Open(trusting);
    const std::int64_t id = Player();
    ASSERT_EQ(Upload(id, {{"weeklyBestScore", 777}, {"bestScore", 777}})["ec"], 0);
    EXPECT_EQ(Mine("bestScore", id), std::make_pair(std::int64_t(1), std::int64_t(777)));

    // A database from before verified scores (no claims table) opened by a verifying server.
    _service.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(_dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE claimed_scores", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Open(ServerConfig::Defaults());
    EXPECT_EQ(Mine("bestScore", id).first, 0);
    EXPECT_EQ(Mine("weeklyBestScore", id).first, 0);
}

TEST_P(ScoreVerificationTest, AServerWithoutRulesRefusesEveryLog) {
    ServerConfig config = ServerConfig::Defaults();
    config.rulesDir = "/nonexistent/rules";
    Open(config);
    const std::int64_t id = Player();
    const Played game = PlayGame(4004);
    EXPECT_EQ(Verify(id, game.log.Write(), game.score)["ec"], ec::kServerError);
    EXPECT_FALSE(_warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreVerificationTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);
INSTANTIATE_TEST_SUITE_P(Sqlite, ScoreVerificationTestSqlite, testing::Values(std::string("sqlite")),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
