// Verified scores through GameService: recorded games replayed with the rule core decide the ranked
// bests and the weekly settlement; forged uploads and tampered logs never reach the boards.
#include "server/ScoreVerification.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "rules/Game.h"
#include "rules/Stream.h"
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
// Wednesday 10:00 plus four days is Sunday 10:00, and 14 hours more is Monday 00:00.
constexpr std::int64_t kWeekEndMs = kStartMs + 4 * kDayMs + 14 * kHourMs;

// Loaded once and shared by every PlayGame call. It reads the default rules folder whatever config
// the service was opened with, so games can be played even when the server has no rules.
const rules::RuleSet& Rules() {
    static const rules::RuleSet set = *rules::LoadRuleAssets(ServerConfig::Defaults().rulesDir);
    return set;
}

// A whole game from `seed`, played by taking the first fitting placement (the revival used once, when
// the score allows it).
struct Played {
    // The log is what a client would send; the score is kept beside it because verifyGame takes
    // the claimed score as a separate value.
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
        } else if (game.revived() || game.score() < set.revivalScore) {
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
        Open(Config());
    }
    void TearDown() override {
        _service.reset();
        _store.reset();
    }
    // The defaults, with rates the tests' quick succession of games stays under (the clock stands still).
    static ServerConfig Config() {
        ServerConfig config = ServerConfig::Defaults();
        config.verification.perPlayerPerMinute = 1000;
        config.verification.perAddressPerMinute = 1000;
        return config;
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
    // A seed issued to the player.
    std::uint64_t Seed(std::int64_t id) {
        Json answer = Call({{"action", "gameSeed"}, {"playerid", id}});
        EXPECT_EQ(answer["ec"], 0) << json::Write(answer);
        auto seed = rules::ParseHex64(answer.value("seed", std::string()));
        EXPECT_TRUE(seed && answer["seed"].get<std::string>().size() == 16) << json::Write(answer);
        return seed.value_or(0);
    }
    // A whole game of a seed issued to the player.
    Played PlayIssued(std::int64_t id) { return PlayGame(Seed(id)); }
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
    const Played game = PlayIssued(id);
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

    // A game that cannot beat the verified best is refused before it is replayed; a better one raises it.
    for (int round = 0; round < 6; ++round) {
        const Played next = PlayIssued(id);
        const std::int64_t best = Mine("bestScore", id).second;
        Json answer = Verify(id, next.log.Write(), next.score);
        EXPECT_EQ(answer["ec"], next.score > best ? 0 : ScoreVerification::kNotBetter) << json::Write(answer);
        EXPECT_EQ(Mine("bestScore", id).second, std::max(best, next.score));
    }
}

TEST_P(ScoreVerificationTest, TamperedLogsAreRefusedWithTheirReason) {
    const std::int64_t id = Player();
    const Played game = PlayIssued(id);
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
    const Played game = PlayIssued(honest);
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
    ServerConfig trusting = Config();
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
    Open(Config());
    EXPECT_EQ(Mine("bestScore", id).first, 0);
    EXPECT_EQ(Mine("weeklyBestScore", id).first, 0);
}

TEST_P(ScoreVerificationTest, AServerWithoutRulesRefusesEveryLog) {
    ServerConfig config = Config();
    config.rulesDir = "/nonexistent/rules";
    Open(config);
    const std::int64_t id = Player();
    const Played game = PlayGame(4004);
    EXPECT_EQ(Verify(id, game.log.Write(), game.score)["ec"], ec::kServerError);
    EXPECT_FALSE(_warnings.empty());
}

// Resume marks are no way to a higher score: a log with a mark before every placement replays to the
// score of the same moves without them, so claiming more is refused and claiming that much is all it gets.
TEST_P(ScoreVerificationTest, ResumeMarksBeforeEveryDropDoNotRaiseTheScore) {
    const std::int64_t id = Player();
    const Played game = PlayIssued(id);
    rules::MoveLog marked = game.log;
    marked.events.clear();
    for (const rules::MoveEvent& e : game.log.events) {
        if (e.kind == rules::MoveEvent::Kind::Place)
            marked.events.push_back({rules::MoveEvent::Kind::Resume, 0, 0});
        marked.events.push_back(e);
    }
    Json inflated = Verify(id, marked.Write(), game.score * 3);
    EXPECT_EQ(inflated["ec"], ScoreVerification::kScoreMismatch) << json::Write(inflated);
    Json answer = Verify(id, marked.Write(), game.score);
    ASSERT_EQ(answer["ec"], 0) << json::Write(answer);
    EXPECT_EQ(Mine("bestScore", id).second, game.score);
}

// A log's seed must be one the server issued to its player and no verified game has used.
TEST_P(ScoreVerificationTest, OnlySeedsIssuedToThePlayerAndUnusedVerify) {
    const std::int64_t id = Player();
    const std::int64_t other = Player();
    const Played own = PlayGame(0x1234'5678'9abc'def0ULL);  // a seed of the client's own choice
    EXPECT_EQ(Verify(id, own.log.Write(), own.score)["ec"], ScoreVerification::kSeedNotIssued);
    const Played others = PlayIssued(other);  // issued to another player
    EXPECT_EQ(Verify(id, others.log.Write(), others.score)["ec"], ScoreVerification::kSeedNotIssued);
    EXPECT_EQ(Mine("bestScore", id).first, 0);
    // The other player's game is still theirs to verify; used once, it never verifies again.
    ASSERT_EQ(Verify(other, others.log.Write(), others.score)["ec"], 0);
    EXPECT_EQ(Verify(other, others.log.Write(), others.score + 1)["ec"], ScoreVerification::kGameKnown);
    // A player holds a bounded number of unused seeds: the oldest beyond it are forgotten.
    const Played first = PlayIssued(id);
    for (int i = 0; i < ServerConfig::Defaults().verification.maxUnusedSeeds; ++i) Seed(id);
    EXPECT_EQ(Verify(id, first.log.Write(), first.score)["ec"], ScoreVerification::kSeedNotIssued);
    // Seeds are 64 bits from the kernel: never twice the same.
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 50; ++i) seen.insert(Seed(id));
    EXPECT_EQ(seen.size(), 50u);
    // A seed is issued only with the player's session.
    EXPECT_EQ(_service->Handle({{"action", "gameSeed"}, {"playerid", id}})["ec"], ec::kNoSession);
    // Without the requirement (a peer that cannot ask for seeds) a seed of the client's own verifies.
    ServerConfig lenient = Config();
    lenient.verification.requireIssuedSeed = false;
    Open(lenient);
    EXPECT_EQ(Verify(id, own.log.Write(), own.score)["ec"], 0);
}

// The revival's conditions hold in the replay: a log that revives below the least score is refused.
TEST_P(ScoreVerificationTest, ARevivalWithoutItsConditionsIsRefused) {
    const std::int64_t id = Player();
    const rules::RuleSet& set = Rules();
    // Early, low-scoring games stuck: revived at once, by a log that says so.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const std::uint64_t seed = Seed(id);
        rules::Game game(set.board, set.defaults, set.slots, seed);
        rules::MoveLog log;
        log.seed = seed;
        log.tableVersion = set.defaults.version;
        log.slots = set.slots;
        // Fill the board as fast as possible: the last fitting cell of every piece.
        while (game.HasMove()) {
            rules::MoveEvent event{rules::MoveEvent::Kind::Place, -1, 0};
            for (int slot = 0; slot < set.slots && event.slot < 0; ++slot) {
                const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
                for (int a = set.board.cellCount() - 1; s >= 0 && a >= 0 && event.slot < 0; --a) {
                    const rules::Mask f = set.board.Footprint(s, a);
                    if (f && !(f & ~game.free())) event = {rules::MoveEvent::Kind::Place, slot, a};
                }
            }
            ASSERT_FALSE(game.Apply(event));
            log.events.push_back(event);
        }
        if (game.score() >= set.revivalScore) continue;
        log.events.push_back({rules::MoveEvent::Kind::Revive, 0, 0});
        rules::Game revived = game;
        ASSERT_FALSE(revived.Apply(log.events.back()));  // the core alone, without the condition, lets it
        std::int64_t score = revived.score();
        for (int placed = 0; placed < 3 && revived.HasMove(); ++placed) {
            for (int slot = 0; slot < set.slots; ++slot) {
                const int s = set.board.ShapeIndex(revived.pieces()[size_t(slot)].shapeId);
                const int a = s < 0 ? -1 : set.board.FirstFit(s, revived.free());
                if (a < 0) continue;
                ASSERT_FALSE(revived.Apply({rules::MoveEvent::Kind::Place, slot, a}));
                log.events.push_back({rules::MoveEvent::Kind::Place, slot, a});
                break;
            }
        }
        score = revived.score();
        Json answer = Verify(id, log.Write(), score);
        EXPECT_EQ(answer["ec"], ScoreVerification::kLogRefused) << json::Write(answer);
        EXPECT_NE(answer.value("reason", std::string()).find("revival"), std::string::npos)
            << json::Write(answer);
        return;
    }
    FAIL() << "no game ended below the revival's score";
}

// Verifications are rate-limited per player and per client address, before any replay; the rate
// comes back with time.
TEST_P(ScoreVerificationTest, VerificationsAreLimitedPerPlayerAndPerAddress) {
    ServerConfig config = Config();
    config.verification.perPlayerPerMinute = 2;
    config.verification.perAddressPerMinute = 3;
    Open(config);
    const std::int64_t id = Player();
    const Played game = PlayIssued(id);
    const std::string log = game.log.Write();
    // Claims below nothing would be refused anyway; what counts is that the third is refused as too many.
    EXPECT_EQ(Verify(id, log, game.score + 1)["ec"], ScoreVerification::kScoreMismatch);
    EXPECT_EQ(Verify(id, log, game.score + 1)["ec"], ScoreVerification::kScoreMismatch);
    EXPECT_EQ(Verify(id, log, game.score)["ec"], ScoreVerification::kTooMany);
    _clock.Advance(60'000);
    ASSERT_EQ(Verify(id, log, game.score)["ec"], 0);
    // One address, many players: the fourth request of the minute is refused whoever sends it.
    const Json request = {{"action", "verifyGame"}, {"log", log}, {"score", game.score + 1}};
    std::vector<int> codes;
    for (int i = 0; i < 4; ++i) {
        const std::int64_t player = Player();
        Json r = request;
        r["playerid"] = player;
        codes.push_back(_service->Handle(r, SessionOf(player), "203.0.113.7")["ec"].get<int>());
    }
    EXPECT_EQ(codes, (std::vector<int>{ScoreVerification::kGameKnown, ScoreVerification::kGameKnown,
                                       ScoreVerification::kGameKnown, ScoreVerification::kTooMany}));
    // Another address is not held by it.
    const std::int64_t player = Player();
    Json r = request;
    r["playerid"] = player;
    EXPECT_EQ(_service->Handle(r, SessionOf(player), "203.0.113.8")["ec"], ScoreVerification::kGameKnown);
}

// A flood of maximal recordings: the replays run on their bounded pool, a full queue answers busy at
// once, and honest updates beside it are all answered.
TEST_P(ScoreVerificationTest, AVerificationFloodIsAnsweredBusyAndHonestUpdatesGoOn) {
    ServerConfig config = Config();
    config.verification.threads = 1;
    config.verification.queue = 1;
    config.verification.requireIssuedSeed = false;
    Open(config);
    const Played game = PlayGame(77);
    std::string log = game.log.Write();
    while (log.size() + 2 <= rules::MoveLog::kMaxBytes) log += " C";
    std::vector<std::int64_t> flooders;
    for (int i = 0; i < 32; ++i) flooders.push_back(Player());
    const std::int64_t honest = Player();
    std::map<int, int> codes;
    std::mutex codesMutex;
    std::vector<std::thread> threads;
    for (std::int64_t id : flooders) {
        threads.emplace_back([&, id] {
            for (int i = 0; i < 4; ++i) {
                const int code = Verify(id, log, game.score + 1)["ec"].get<int>();
                std::lock_guard lock(codesMutex);
                ++codes[code];
            }
        });
    }
    int honestAnswered = 0;
    for (int i = 0; i < 20; ++i)
        honestAnswered += Upload(honest, {{"nickname", "n" + std::to_string(i)}})["ec"] == 0 ? 1 : 0;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(honestAnswered, 20);
    EXPECT_GT(codes[ScoreVerification::kBusy], 0);
    EXPECT_GT(codes[ScoreVerification::kScoreMismatch], 0);
    EXPECT_EQ(codes[ScoreVerification::kBusy] + codes[ScoreVerification::kScoreMismatch], 128);
}

// A game whose difficulty table changed on the way (the server restarted with a new one) verifies with
// each table it used, the older one kept in the store; a table the server never served does not.
TEST_P(ScoreVerificationTest, ATableChangeMidGameStillVerifies) {
    const rules::RuleSet& set = Rules();
    auto document = [&](const std::string& version, bool reversed) {
        Json rows = Json::array();
        for (const rules::DifficultyRow& row : set.defaults.rows) {
            std::vector<int> weights = row.weights;
            if (reversed) std::reverse(weights.begin(), weights.end());
            std::string text;
            for (int w : weights) text += (text.empty() ? "" : ",") + std::to_string(w);
            rows.push_back({{"score", row.maxScore}, {"weight", text}});
        }
        return Json{{"version", version}, {"useItemLimitPerGame", 4}, {"diffCtrl", rows}};
    };
    ServerConfig first = Config();
    first.gameConfig = document("table-1", false);
    Open(first);
    const std::int64_t id = Player();
    const std::uint64_t seed = Seed(id);
    const rules::SupplyConfig one = rules::SupplyFromDocument(nlohmann::json(first.gameConfig), set.defaults);
    ServerConfig second = Config();
    second.gameConfig = document("table-2", true);
    const rules::SupplyConfig two =
        rules::SupplyFromDocument(nlohmann::json(second.gameConfig), set.defaults);
    // Played with table 1 for ten placements, then table 2 (the game was sent the new one).
    rules::MoveLog log;
    log.seed = seed;
    log.tableVersion = "table-1";
    log.slots = set.slots;
    log.tables = {"table-2"};
    rules::Game game(set.board, one, set.slots, seed);
    while (game.HasMove()) {
        if (game.placements() == 10 && log.events.size() == 10) {
            game.SwitchTable(two);
            log.events.push_back({rules::MoveEvent::Kind::Table, 0, 0});
            continue;
        }
        for (int slot = 0; slot < set.slots; ++slot) {
            const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
            const int a = s < 0 ? -1 : set.board.FirstFit(s, game.free());
            if (a < 0) continue;
            ASSERT_FALSE(game.Apply({rules::MoveEvent::Kind::Place, slot, a}));
            log.events.push_back({rules::MoveEvent::Kind::Place, slot, a});
            break;
        }
    }
    ASSERT_GT(game.placements(), 10);
    Open(second);
    rules::MoveLog unknown = log;
    unknown.tables = {"table-9"};
    EXPECT_EQ(Verify(id, unknown.Write(), game.score())["ec"], ScoreVerification::kLogRefused);
    Json answer = Verify(id, log.Write(), game.score());
    EXPECT_EQ(answer["ec"], 0) << json::Write(answer);
}

TEST_P(ScoreVerificationTest, AGamePlayedOnTheTableBeforeAConsoleChangeStillVerifiesAfterItAndARestart) {
    // One player each: a player's later game verifies only when it beats the earlier.
    const std::int64_t first = Player(), second = Player(), third = Player();
    const Played before = PlayIssued(first);
    const Played beforeRestart = PlayIssued(second);
    const Played afterRestart = PlayIssued(third);
    Json document = _service->LiveDocument();
    document["gameConfig"] = {{"version", "console-1"}};
    document["tiers"][0]["cash"] = 40;
    ASSERT_EQ(_service->ChangeLive(document, "rita"), "");
    EXPECT_EQ(Call({{"action", "getGameConfig"}})["gameConfig"]["version"], "console-1");
    EXPECT_EQ(Call({{"action", "getWithdrawConfig"}})["withdrawConfig"]["1"]["cash"], 40);
    EXPECT_EQ(Verify(first, before.log.Write(), before.score)["ec"], 0)
        << "played on the table served before";

    // A restart with the file's configuration serves the kept version, and still knows the old table.
    Open(Config());
    EXPECT_EQ(_service->liveVersion(), 1);
    EXPECT_EQ(Call({{"action", "getGameConfig"}})["gameConfig"]["version"], "console-1");
    EXPECT_EQ(Verify(second, beforeRestart.log.Write(), beforeRestart.score)["ec"], 0);
    rules::MoveLog unknown = afterRestart.log;
    unknown.tableVersion = "console-9";
    EXPECT_EQ(Verify(third, unknown.Write(), afterRestart.score)["ec"], ScoreVerification::kLogRefused)
        << "a table never served stays unknown";
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreVerificationTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);
INSTANTIATE_TEST_SUITE_P(Sqlite, ScoreVerificationTestSqlite, testing::Values(std::string("sqlite")),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
