// The reference server through its HTTP face: a real server on a free loopback port, a fresh database
// per test, a clock the test moves, and requests sent by a plain HTTP client.
#include "server/GameServer.h"
#include "server/ScoreVerification.h"

#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/Stream.h"
#include "rules/assets/RuleAssets.h"

#include "server/DemoAvatar.h"

#include "server/Scrambler.h"
#include "support/SessionBook.h"
#include "support/TestStores.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace server {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// 2026-03-04 (a Wednesday) 10:00 in the server's default zone (UTC+8).
constexpr std::int64_t kStartMs = 1'772'589'600'000;

// The defaults with the amounts pinned that the tests calculate with. A balance can be explained
// up to 200 fen plus 50 per counted video, so three videos allow 200 + 3 * 50 = 350.
ServerConfig TestConfig() {
    ServerConfig config = ServerConfig::Defaults();
    config.maxRedEnvelope = 50;
    config.firstGameGift = 200;
    // The boards are tested over uploaded values, as for a peer that cannot send recorded games; verified
    // scores have tests of their own.
    config.rankUnverifiedScores = true;
    // Tier 1 pays 30 fen once, after 2 login days, 3 videos and level 100, and its last 0 sets no
    // day budget. Tier 2 pays 50 once after 1 login day, from a day budget of 60, which leaves 10
    // after one payout.
    config.tiers = {
        {1, 30, 2, 3, 100, 1, 0}, {2, 50, 1, 0, 0, 1, 60},  // the day budget covers one payout only
    };
    return config;
}

// Runs each test once per store named by GetParam, against a server started for that test. The
// helpers speak to it over HTTP and keep the sessions it issues, so a test can act for several
// players at once. Time passes only when a test or a helper such as Video moves _clock.
class GameServerTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { StartServer(TestConfig()); }

    // The server goes before the store it was made from. This also ends the use of the warning
    // sink, whose mutex and list are declared after _server and would otherwise be destroyed ahead
    // of it.
    void TearDown() override {
        _server.reset();
        _store.reset();
    }

    // Tests call this again to swap the server for one with another configuration. The new server
    // always gets an unused database path, so players made before the call are gone, while _clock
    // keeps its time.
    void StartServer(ServerConfig config) {
        // The counter separates the databases made within one process, and the process id in the
        // name separates processes that run side by side.
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-server-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        // On a second call the old server must be gone before the assignment below destroys the
        // store it works on.
        _server.reset();
        _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
        _server = _store->Server(std::move(config), _clock);
        ASSERT_NE(_server, nullptr);
        _server->SetLogSink({});
        // Warnings arrive on the server's request threads while the test runs on its own, hence
        // the lock around the list.
        _server->service().SetWarningSink([this](const std::string& text) {
            std::lock_guard lock(_warningsMutex);
            _warnings.push_back(text);
        });
        // Port 0 lets the system pick a free port, which NewClient then reads back from the
        // server.
        ASSERT_TRUE(_server->Start("127.0.0.1", 0));
    }

    httplib::Client NewClient() {
        httplib::Client client("127.0.0.1", _server->port());
        client.set_read_timeout(10, 0);
        return client;
    }

    // Posts a raw body, with `token` as its bearer session when not empty; the answer parsed, or a null
    // JSON when the exchange or the parse failed.
    Json PostRaw(const std::string& body, const std::string& token = {}) {
        // Refusals come back as status 200 too, with the reason in "ec", so any other status is
        // reported as a failure here. A lost connection or an unreadable answer gives a null JSON,
        // and the caller's check on "ec" then fails.
        auto client = NewClient();
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto result = client.Post("/api", headers, body, "application/json;charset=utf-8");
        if (!result) return nullptr;
        EXPECT_EQ(result->status, 200) << body.substr(0, 80);
        return json::Parse(result->body).value_or(nullptr);
    }

    // Posts `request` with the session last issued to its "playerid", as the game does.
    Json Post(const Json& request) {
        // The session is looked up before sending, and the answer is then remembered under both id
        // keys, because a bind answers with "oldPlayerid" where a login answers with "playerid". A
        // request without a player id looks up id 0.
        Json answer = PostRaw(json::Write(request), SessionOf(request.value("playerid", std::int64_t{0})));
        Remember(answer, "playerid");
        Remember(answer, "oldPlayerid");
        return answer;
    }

    void Remember(const Json& answer, const char* idKey) { _sessionBook.Remember(answer, idKey); }
    std::string SessionOf(std::int64_t playerId) const { return _sessionBook.Of(playerId); }

    // Id 0 asks for a new player. The id in the answer is returned and not the one passed in,
    // since the server also gives a new id to a player it does not know.
    std::int64_t Login(std::int64_t playerId) {
        Json answer =
            Post({{"action", "login"}, {"playerid", playerId}, {"version", 105}, {"channel", "default"}});
        EXPECT_EQ(answer["ec"], 0);
        return answer.value("playerid", std::int64_t{0});
    }

    // The values travel as JSON text inside a string member, not as a nested object. isRank picks
    // the member: "rankInfo" for scores, "info" for the rest.
    Json Upload(std::int64_t playerId, const Json& values, bool isRank = false) {
        return Post({{"action", "updatePlayerData"},
                     {"playerid", playerId},
                     {isRank ? "rankInfo" : "info", json::Write(values)}});
    }

    // Watches `count` rewarded videos: each event comes as long after the last as a video lasts.
    void Video(std::int64_t playerId, int count) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before each event, the first included, so that even a call right
            // after another one is counted. Each video therefore shifts the time by the minimum
            // interval, which shows in later timestamps.
            _clock.Advance(ServerConfig::Defaults().videoMinIntervalSeconds * 1000);
            ASSERT_EQ(
                Post({{"action", "updatePlayerData"}, {"playerid", playerId}, {"event", "videonum"}})["ec"],
                0);
        }
    }

    // The answer's members stand in the order of `keys`, which the tests comparing written text
    // rely on.
    Json Data(std::int64_t playerId, const Json& keys) {
        Json answer =
            Post({{"action", "getPlayerData"}, {"playerid", playerId}, {"info", json::Write(keys)}});
        EXPECT_EQ(answer["ec"], 0);
        return answer["data"];
    }

    // Returns the whole answer, because two members matter: a nonzero "ec" refuses the request
    // itself, while with "ec" 0 the "status" tells whether the money was paid or which condition
    // failed.
    Json Withdraw(std::int64_t playerId, const std::string& openId, std::int64_t degree) {
        return Post({{"action", "withdraw"},
                     {"playerid", playerId},
                     {"type", "cash"},
                     {"openid", openId},
                     {"packagename", "com.example.honeycomb"},
                     {"degree", degree}});
    }

    // A player who meets every condition of tier 1 and holds `balance` fen.
    std::int64_t ReadyPlayer(const std::string& openId, std::int64_t balance) {
        // The balance can be at most 350 fen here: 200 of gift and 50 for each of the three
        // videos. More would be cut down, which the check before the return would report.
        std::int64_t id = Login(0);
        EXPECT_EQ(Post(testsupport::BindRequest(id, openId))["oldPlayerid"], id);
        // A login on the next server day makes the second login day that tier 1 asks for. The
        // caller's clock is a day and three video intervals further on afterwards.
        _clock.Advance(kDayMs);
        Login(id);
        Video(id, 3);
        Upload(id, {{"maxlevel", 100}, {"totalcash", balance}});
        EXPECT_EQ(Data(id, {"totalcash"})["totalcash"], balance);
        return id;
    }

    ManualClock _clock{kStartMs};
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameServer> _server;
    std::mutex _warningsMutex;
    std::vector<std::string> _warnings;
    SessionBook _sessionBook;
};

TEST_P(GameServerTest, BadBodiesGetANegativeCodeAndTheServerGoesOn) {
    std::int64_t id = Login(0);
    const std::string p = std::to_string(id);
    // The list goes from bodies that are no JSON, through JSON of the wrong shape and unknown
    // actions, to known actions with a member missing, of the wrong type or out of range. The last
    // one is a body of more than 70,000 bytes.
    const std::vector<std::string> bodies = {
        "",
        "not json",
        "{\"action\":\"login\"",
        "[1,2,3]",
        "42",
        "\"login\"",
        "{}",
        "{\"action\":7}",
        "{\"action\":\"noSuchAction\",\"playerid\":" + p + "}",
        "{\"action\":\"login\"}",
        "{\"action\":\"login\",\"playerid\":\"1\",\"version\":105,\"channel\":\"default\"}",
        "{\"action\":\"login\",\"playerid\":1.5,\"version\":105,\"channel\":\"default\"}",
        "{\"action\":\"getPlayerData\",\"playerid\":" + p + ",\"info\":\"[\\\"totalcash\\\"\"}",
        "{\"action\":\"getPlayerData\",\"playerid\":" + p + ",\"info\":\"[1,2]\"}",
        "{\"action\":\"getPlayerData\",\"playerid\":424242,\"info\":\"[]\"}",
        "{\"action\":\"updatePlayerData\",\"playerid\":" + p + "}",
        "{\"action\":\"updatePlayerData\",\"playerid\":" + p + ",\"info\":\"[]\"}",
        "{\"action\":\"updatePlayerData\",\"playerid\":" + p + ",\"info\":\"{\\\"totalcash\\\":-5}\"}",
        "{\"action\":\"updatePlayerData\",\"playerid\":" + p + ",\"info\":\"{\\\"maxlevel\\\":\\\"9\\\"}\"}",
        "{\"action\":\"updatePlayerData\",\"playerid\":" + p + ",\"event\":\"coins\"}",
        "{\"action\":\"bindWxOpenid\",\"playerid\":" + p + ",\"openid\":\"\"}",
        "{\"action\":\"withdraw\",\"playerid\":" + p +
            ",\"type\":\"cash\",\"openid\":\"o\",\"packagename\":\"x\",\"degree\":\"1\"}",
        "{\"action\":\"withdrawRecord\"}",
        "{\"action\":\"getWeekRankWithdrawConfig\"}",
        "{\"action\":\"getWeekRankCanWithdrawData\",\"playerid\":\"" + p + "\"}",
        "{\"action\":\"getWeekRankCanWithdrawData\",\"playerid\":424242}",
        "{\"action\":\"weekRankWithdrawRecord\"}",
        "{\"action\":\"weekRankWithdraw\",\"playerid\":" + p +
            ",\"openid\":\"o\",\"packagename\":\"x\",\"rankName\":\"weeklyBestScore\",\"recordDate\":\"2026-"
            "03-02\"}",
        "{\"action\":\"weekRankWithdraw\",\"playerid\":" + p +
            ",\"openid\":\"o\",\"packagename\":\"x\",\"rankName\":\"weeklyBestScore\",\"rankIndex\":\"1\","
            "\"recordDate\":\"2026-03-02\"}",
        "{\"action\":\"weekRankWithdraw\",\"playerid\":" + p +
            ",\"openid\":\"o\",\"packagename\":\"x\",\"rankName\":\"weeklyBestScore\",\"rankIndex\":1,"
            "\"recordDate\":20260302}",
        "{\"action\":\"getPlayerData\",\"playerid\":" + p + ",\"info\":\"" + std::string(70'000, ' ') +
            "[]\"}",
    };
    for (const std::string& body : bodies) {
        // Sent without a session, so the test asks for a negative code and not for a particular
        // one.
        Json answer = PostRaw(body);
        ASSERT_TRUE(answer.is_object()) << body.substr(0, 80);
        ASSERT_TRUE(answer["ec"].is_number_integer()) << body.substr(0, 80);
        EXPECT_LT(answer["ec"].get<int>(), 0) << body.substr(0, 80);
    }
    // After all the bad bodies the player still logs in under the same id, with the session issued
    // at the start.
    EXPECT_EQ(Login(id), id);
}

// A client address over its verification rate has its recorded games refused before their bodies are
// even parsed (the costly part of a flood), while its other requests go on.
TEST_P(GameServerTest, AnAddressOverItsVerificationRateIsRefusedBeforeItsBodyIsRead) {
    ServerConfig config = TestConfig();
    config.verification.perAddressPerMinute = 2;
    StartServer(config);
    const std::int64_t id = Login(0);
    // The log is padded to 20,000 characters to make the body a large one. The short broken body
    // further down is still parsed and gets the code for bad bodies, although the address is over
    // its rate by then.
    std::string log = "hc1 00000000000000ff 0.0.0 3 0.12";
    while (log.size() < 20'000) log += " C";
    const Json verify = {{"action", "verifyGame"}, {"playerid", id}, {"log", log}, {"score", 5}};
    // Games that fail verification use up the allowance as well: these two reach the seed check
    // and are refused there, and the third does not get that far.
    EXPECT_EQ(Post(verify)["ec"], ScoreVerification::kSeedNotIssued);
    EXPECT_EQ(Post(verify)["ec"], ScoreVerification::kSeedNotIssued);
    EXPECT_EQ(Post(verify)["ec"], ScoreVerification::kTooMany);
    // A large body that is no JSON at all is refused the same way: it was not read.
    EXPECT_EQ(PostRaw(std::string(20'000, '{'))["ec"], ScoreVerification::kTooMany);
    EXPECT_EQ(PostRaw("{not json")["ec"], ec::kBadBody);
    EXPECT_EQ(Post({{"action", "getPlayerData"}, {"playerid", id}, {"info", "[]"}})["ec"], 0);
    // A minute later the address has its allowance back, and the same request reaches the seed
    // check again.
    _clock.Advance(60'000);
    EXPECT_EQ(Post(verify)["ec"], ScoreVerification::kSeedNotIssued);
}

// Over HTTP, as a bot built on the rule core would: a game of an issued seed with a resume mark before
// every drop claims no more than the same moves played straight, and its seed verifies once.
TEST_P(GameServerTest, AResumeInflatedRecordingGainsNothingOverHttp) {
    // The rules come from the directory the server's default configuration names, so the game
    // played here scores by the same board and tables as the server's replay.
    const auto set = rules::LoadRuleAssets(ServerConfig::Defaults().rulesDir);
    ASSERT_TRUE(set);
    const std::int64_t id = Login(0);
    Json issued = Post({{"action", "gameSeed"}, {"playerid", id}});
    ASSERT_EQ(issued["ec"], 0) << json::Write(issued);
    // The seed travels as hexadecimal text, since many JSON readers would round a 64-bit number.
    const std::uint64_t seed = *rules::ParseHex64(issued["seed"].get<std::string>());
    rules::MoveLog log;
    log.seed = seed;
    log.tableVersion = set->defaults.version;
    log.slots = set->slots;
    rules::Game game(set->board, set->defaults, set->slots, seed);
    // Plays the simplest possible game: the first slot whose piece fits goes to the first place
    // that takes it, until no move is left.
    while (game.HasMove()) {
        for (int slot = 0; slot < set->slots; ++slot) {
            const int s = set->board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
            // A slot without a usable shape and a shape without a free place both give -1, and the
            // next slot is tried.
            const int a = s < 0 ? -1 : set->board.FirstFit(s, game.free());
            if (a < 0) continue;
            // The mark goes into the log only, and just the drop after it is applied to the local
            // game. game.score() is thus the score of the same moves played straight.
            log.events.push_back({rules::MoveEvent::Kind::Resume, 0, 0});
            log.events.push_back({rules::MoveEvent::Kind::Place, slot, a});
            // Apply returns something true when it refuses an event, so a false result means the
            // drop was made.
            ASSERT_FALSE(game.Apply(log.events.back()));
            // A drop changes the free cells and the pieces on offer, so the search starts again
            // from the first slot.
            break;
        }
    }
    auto verify = [&](std::int64_t score) {
        return Post({{"action", "verifyGame"}, {"playerid", id}, {"log", log.Write()}, {"score", score}});
    };
    // The wrong claims come first on purpose. A mismatch does not use up the seed, since the true
    // score is accepted right after, and once that has happened the same game is refused as known.
    for (std::int64_t inflated : {game.score() * 2, game.score() * 8, game.score() + 1})
        EXPECT_EQ(verify(inflated)["ec"], ScoreVerification::kScoreMismatch) << inflated;
    Json answer = verify(game.score());
    ASSERT_EQ(answer["ec"], 0) << json::Write(answer);
    EXPECT_EQ(answer["bestScore"], game.score());
    EXPECT_EQ(verify(game.score())["ec"], ScoreVerification::kGameKnown);
}

TEST_P(GameServerTest, LoginKeepsTheIdAndCountsLoginDaysByServerDate) {
    std::int64_t id = Login(0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(Login(id), id);
    std::int64_t other = Login(0);
    EXPECT_NE(other, id);
    // An id the server never gave out is not adopted; the login makes a new player under the next
    // free id instead.
    std::int64_t unknown = Login(987'654);
    EXPECT_NE(unknown, 987'654);
    EXPECT_NE(unknown, id);

    const Json keys = {"loginday", "continuousloginday"};
    // The advance counts from the step before, not from the start of the test.
    struct Step {
        std::int64_t advanceMs;
        int loginDay, continuousDay;
    };
    // Same day twice, the next day, a gap of a day, then 23:59 and 00:01 (server time) on either side
    // of midnight.
    constexpr std::int64_t kMinuteMs = 60'000;
    // From Wednesday 10:00 the logins fall on Wednesday, Thursday, Saturday 10:00, Saturday 23:59
    // and Sunday 00:01. Missing Friday sets the run back to 1 while the total goes on to 3. The
    // last two lie at 15:59 and 16:01 UTC on one UTC date, so counting by UTC would miss the new
    // day.
    const Step steps[] = {{0, 1, 1},
                          {kDayMs, 2, 2},
                          {2 * kDayMs, 3, 1},
                          {(13 * 60 + 59) * kMinuteMs, 3, 1},
                          {2 * kMinuteMs, 4, 2}};
    for (const Step& step : steps) {
        _clock.Advance(step.advanceMs);
        Login(id);
        Json data = Data(id, keys);
        EXPECT_EQ(data["loginday"], step.loginDay);
        EXPECT_EQ(data["continuousloginday"], step.continuousDay);
    }
}

TEST_P(GameServerTest, UploadedValuesComeBackInTheAskedOrder) {
    std::int64_t id = Login(0);
    // A key the server does not know reads as null like a value never set, and causes no error.
    // The withdrawn total is a sum and starts at 0.
    Json fresh = Data(id, {"nickname", "bestScore", "weeklyBestScore", "totalPay", "openid", "unknownKey"});
    EXPECT_EQ(
        json::Write(fresh),
        R"({"nickname":null,"bestScore":null,"weeklyBestScore":null,"totalPay":0,"openid":null,"unknownKey":null})");

    EXPECT_EQ(Upload(id, {{"nickname", "小蜂"}, {"avatarurl", "http://a/b.png"}, {"maxlevel", 1234}})["ec"],
              0);
    // The weekly best may stand above the overall best: each is kept as uploaded, and neither is
    // derived from the other.
    EXPECT_EQ(Upload(id, {{"bestScore", 700}, {"weeklyBestScore", 900}}, true)["ec"], 0);
    // Lower scores, a made-up video count and withdrawn total change nothing.
    EXPECT_EQ(Upload(id, {{"bestScore", 10}, {"weeklyBestScore", 20}, {"totalPay", 5000}}, true)["ec"], 0);
    // The level only rises, so 1000 leaves 1234 in place. The video count and the withdrawn total
    // are the server's own figures, and values uploaded for them are passed over without an error.
    EXPECT_EQ(Upload(id, {{"videonum", 99}, {"totalpay", 5000}, {"maxlevel", 1000}})["ec"], 0);

    Json data = Data(
        id, {"maxlevel", "weeklyBestScore", "nickname", "avatarurl", "bestScore", "videonum", "totalpay"});
    EXPECT_EQ(json::Write(data),
              R"({"maxlevel":1234,"weeklyBestScore":900,"nickname":"小蜂","avatarurl":"http://a/b.png",)"
              R"("bestScore":700,"videonum":0,"totalpay":0})");

    // Sunday 23:00 is still this week; Monday 00:00 starts a new one, where the weekly best reads 0.
    _clock.Set(kStartMs + 4 * kDayMs + 13 * 3'600'000);
    EXPECT_EQ(Data(id, {"weeklyBestScore"})["weeklyBestScore"], 900);
    _clock.Advance(3'600'000);
    // A weekly best from an earlier week reads as 0, unlike the null of a player who never
    // uploaded one.
    EXPECT_EQ(Data(id, {"weeklyBestScore", "bestScore"}), Json({{"weeklyBestScore", 0}, {"bestScore", 700}}));
}

TEST_P(GameServerTest, BalanceRisesOnlyAsFarAsCountedVideosExplain) {
    std::int64_t id = Login(0);
    // The rows build on each other, since one player goes through all of them.
    struct Case {
        int videos;  // counted before the claim
        std::int64_t claim, stored;
        bool warned;
    };
    // 200 fen of first-game gift, then 50 fen per counted video.
    const Case cases[] = {
        {0, 150, 150, false},  {0, 1'000, 200, true},
        {2, 1'000, 300, true}, {0, 120, 120, false},  // a lower balance is taken as reported
        {1, 350, 350, false},  {0, 351, 350, true},
    };
    for (const Case& c : cases) {
        // The limit follows all videos so far and not the last balance. After three it is 200 + 3
        // * 50 = 350, so 350 is accepted even though the row before had lowered the balance to
        // 120, and 351 is cut to 350 with a warning.
        Video(id, c.videos);
        size_t warningsBefore = _warnings.size();
        // A claim that is too high is still answered with success. The cut shows only in the
        // stored balance and in the warning.
        EXPECT_EQ(Upload(id, {{"totalcash", c.claim}})["ec"], 0);
        EXPECT_EQ(Data(id, {"totalcash"})["totalcash"], c.stored) << "claim " << c.claim;
        std::lock_guard lock(_warningsMutex);
        EXPECT_EQ(_warnings.size() > warningsBefore, c.warned) << "claim " << c.claim;
    }
    EXPECT_EQ(Data(id, {"videonum"})["videonum"], 3);
}

// A video event that names which video it is counts once however often it is sent; its answer tells the
// count, and every change and read carries the revision that orders them.
TEST_P(GameServerTest, ANumberedVideoEventCountsOnceAndAnswersTheCount) {
    std::int64_t id = Login(0);
    // Moves the clock by the minimum interval first, so an event that is not counted here was
    // stopped by its number and not by its timing. A null ordinal leaves the number out of the
    // request.
    auto event = [&](Json ordinal) {
        _clock.Advance(ServerConfig::Defaults().videoMinIntervalSeconds * 1000);
        Json request = {{"action", "updatePlayerData"}, {"playerid", id}, {"event", "videonum"}};
        if (!ordinal.is_null()) request["videonum"] = ordinal;
        return Post(request);
    };
    // One player goes through the steps in order. Number 5 after a count of 2 raises the count to
    // 3 and not to 5, and number 2 then lies below the count and adds nothing.
    const struct {
        Json ordinal;
        int ec;
        int count;
        bool counted;
    } steps[] = {
        {1, 0, 1, true},        // the first video
        {1, 0, 1, false},       // sent again after a lost answer: held already
        {2, 0, 2, true},        // the second
        {5, 0, 3, true},        // a gap is no licence: one video per event
        {2, 0, 3, false},       // an old one
        {0, -1, 3, false},      // no video has the number 0
        {"3", -1, 3, false},    // nor a text
        {nullptr, 0, 4, true},  // an unnumbered event counts as before
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(json::Write(step.ordinal));
        Json answer = event(step.ordinal);
        EXPECT_EQ(answer["ec"], step.ec);
        if (step.ec == 0) {
            EXPECT_EQ(answer["videonum"], step.count);
            EXPECT_EQ(answer["counted"], step.counted);
        }
        // The stored count is read after refused events too, where the answer itself is not
        // checked for it.
        EXPECT_EQ(Data(id, {"videonum"})["videonum"], step.count);
    }
    // Too soon after the last one: not counted, and the answer says so.
    EXPECT_EQ(Post({{"action", "updatePlayerData"},
                    {"playerid", id},
                    {"event", "videonum"},
                    {"videonum", 5}})["videonum"],
              4);

    // The revision moves with changes and not with reads: the upload's is higher than the one read
    // before it, and the read after it shows the same one.
    Json before = Post({{"action", "getPlayerData"}, {"playerid", id}, {"info", R"(["totalcash"])"}});
    // With four counted videos up to 200 + 4 * 50 = 400 fen can be explained, so 150 is stored as
    // sent.
    Json upload = Upload(id, {{"totalcash", 150}});
    Json after = Post({{"action", "getPlayerData"}, {"playerid", id}, {"info", R"(["totalcash"])"}});
    ASSERT_TRUE(before["revision"].is_number_integer());
    EXPECT_GT(upload["revision"], before["revision"]);
    EXPECT_EQ(upload["totalcash"], 150);
    EXPECT_EQ(after["revision"], upload["revision"]);
}

// The conditions are checked in a fixed order and the first one that fails gives the status. Each
// step below mends just that one, so that the next status in line must appear. Wrong ids and tiers
// are refused earlier, by "ec".
TEST_P(GameServerTest, WithdrawalChecksEachConditionThenPaysOnce) {
    std::int64_t id = Login(0);
    EXPECT_EQ(Withdraw(id, "wx-a", 1)["ec"], ec::kOpenIdMismatch);  // nothing bound yet
    EXPECT_EQ(Post(testsupport::BindRequest(id, "wx-a")), Json({{"ec", 0}, {"oldPlayerid", id}}));
    EXPECT_EQ(Withdraw(id, "wx-b", 1)["ec"], ec::kOpenIdMismatch);
    EXPECT_EQ(Withdraw(424242, "wx-a", 1)["ec"], ec::kNoSession);  // no session names an unknown player
    EXPECT_EQ(Withdraw(id, "wx-a", 99)["ec"], ec::kNoTier);

    // For requests that are valid in themselves: "ec" has to be 0, and the status is what the step
    // compares.
    auto status = [&](std::int64_t degree) {
        Json answer = Withdraw(id, "wx-a", degree);
        EXPECT_EQ(answer["ec"], 0);
        return answer["status"].get<int>();
    };
    EXPECT_EQ(status(1), -2);  // one login day of two
    _clock.Advance(kDayMs);
    Login(id);
    EXPECT_EQ(status(1), -3);  // no videos
    Video(id, 3);
    EXPECT_EQ(status(1), -4);  // level 0 of 100
    Upload(id, {{"maxlevel", 100}});
    EXPECT_EQ(status(1), -5);  // no balance
    // A balance of 20 is still short of the tier's 30 and gives the same status as no balance at
    // all.
    Upload(id, {{"totalcash", 20}});
    EXPECT_EQ(status(1), -5);
    Upload(id, {{"totalcash", 100}});

    // Of the 100 fen 30 move from the balance to the withdrawn total, and both new figures are in
    // the answer.
    Json paid = Withdraw(id, "wx-a", 1);
    EXPECT_EQ(paid["ec"], 0);
    EXPECT_EQ(paid["status"], 0);
    EXPECT_EQ(paid["totalcash"], 70);
    EXPECT_EQ(paid["totalpay"], 30);
    EXPECT_FALSE(paid["orderid"].get<std::string>().empty());
    EXPECT_EQ(status(1), -1);  // the tier's one withdrawal is used

    // Tier 2's day budget covers one payout: another player takes it, then this one is refused until
    // the next day.
    std::int64_t other = ReadyPlayer("wx-other", 100);
    // The first payout takes 50 of the day's 60, and the 10 left cannot cover another 50. The
    // budget belongs to the tier and not to the player, so it is the next player who is refused.
    EXPECT_EQ(Withdraw(other, "wx-other", 2)["status"], 0);
    EXPECT_EQ(status(2), -6);
    _clock.Advance(kDayMs);
    EXPECT_EQ(status(2), 0);

    Json data = Data(id, {"totalcash", "totalpay", "totalPay", "withdrawalrecord", "openid"});
    // Two payouts of 30 and 50 leave 20 of the 100 fen and make a total of 80, read the same under
    // both spellings. The record holds one count per tier, and the openid reads as null although
    // one is bound.
    EXPECT_EQ(
        json::Write(data),
        R"({"totalcash":20,"totalpay":80,"totalPay":80,"withdrawalrecord":{"cash":[1,1]},"openid":null})");
    Json records = Post({{"action", "withdrawRecord"}, {"playerid", id}});
    ASSERT_EQ(records["ec"], 0);
    // The newest record comes first, so the tier 1 payout is the second entry. Its order id is a
    // number here but was text in the withdrawal's answer, hence the conversion.
    ASSERT_EQ(records["data"].size(), 2u);
    EXPECT_EQ(records["data"][1]["orderid"].get<std::int64_t>(),
              std::stoll(paid["orderid"].get<std::string>()));
    EXPECT_EQ(records["data"][1]["cash"], 30);
    EXPECT_EQ(records["data"][1]["insertTime"], "2026-03-05 10:00:45");  // after three videos of 15 s
    EXPECT_EQ(records["data"][0]["cash"], 50);
}

TEST_P(GameServerTest, NewPlayersFromOneAddressAreLimitedPerHourAndPerDayAcrossInstances) {
    ServerConfig config = TestConfig();
    config.newAccountsPerAddressHour = 3;
    config.newAccountsPerAddressDay = 5;
    StartServer(config);
    // A second instance on the same store, where the store is shared, counts the same address.
    std::unique_ptr<GameServer> other;
    // An SQLite store is not shared between instances, so with it the limits are tested on one
    // server alone.
    if (!_store->sqlite()) {
        other = _store->Server(config, _clock);
        ASSERT_NE(other, nullptr);
        other->SetLogSink({});
        // The second instance's warnings are dropped, so the warning looked for at the end must
        // come from the first one.
        other->service().SetWarningSink([](const std::string&) {});
        ASSERT_TRUE(other->Start("127.0.0.1", 0));
    }
    const Json newPlayer = {{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}};
    // Takes the server as an argument and makes its own client, because NewClient always connects
    // to _server. No session is sent, as for a player who does not exist yet.
    auto loginOn = [&](GameServer& server) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(10, 0);
        auto result = client.Post("/api", json::Write(newPlayer), "application/json");
        return result ? json::Parse(result->body).value_or(nullptr) : Json(nullptr);
    };
    std::vector<std::int64_t> made;
    // An ASSERT in a lambda leaves the lambda and not the test. A failed login therefore adds no
    // id, and the later checks go on with fewer.
    auto expectMade = [&](GameServer& server, const char* when) {
        Json answer = loginOn(server);
        ASSERT_EQ(answer["ec"], 0) << when;
        made.push_back(answer["playerid"].get<std::int64_t>());
        Remember(answer, "playerid");
    };
    auto expectRefused = [&](GameServer& server, const char* when) {
        EXPECT_EQ(loginOn(server), Json({{"ec", ec::kTooManyAccounts}})) << when;
    };
    for (int i = 0; i < 3; ++i) expectMade(*_server, "the first hour");
    expectRefused(*_server, "a fourth in the hour");
    if (other) expectRefused(*other, "a fourth in the hour on another instance");
    // A player the address made logs in as before.
    EXPECT_EQ(Login(made[0]), made[0]);

    _clock.Advance(3'600'000);
    // Where there is a second instance it makes the fourth player, which the first must count to
    // reach five with the next. The refusal that follows comes from the day's limit, since this
    // hour has seen two of its three.
    expectMade(other ? *other : *_server, "the next hour");
    expectMade(*_server, "the next hour");
    expectRefused(*_server, "a sixth in 24 hours");
    _clock.Advance(23 * 3'600'000LL);  // the first hour's three have left the 24 hours
    // The two players made an hour after the start are still within the 24 hours, so this one is
    // the third of five.
    expectMade(*_server, "a day later");
    // The refused logins made nobody: the ids follow each other.
    for (size_t i = 1; i < made.size(); ++i) EXPECT_EQ(made[i], made[i - 1] + 1);
    // The warning is written on a request thread, so the list is read under the same lock as it is
    // filled.
    std::lock_guard lock(_warningsMutex);
    EXPECT_TRUE(std::any_of(_warnings.begin(), _warnings.end(), [](const std::string& w) {
        return w.find("new player refused for 127.0.0.1") != std::string::npos;
    }));
}

TEST_P(GameServerTest, BindingAnOpenIdBoundEarlierGivesTheEarlierPlayer) {
    std::int64_t first = Login(0);
    std::int64_t second = Login(0);
    // A first binding answers with the player's own id, so callers tell from "oldPlayerid" whether
    // an earlier player owns the WeChat identity.
    EXPECT_EQ(Post(testsupport::BindRequest(first, "wx-1"))["oldPlayerid"], first);
    EXPECT_EQ(Post(testsupport::BindRequest(second, "wx-1"))["oldPlayerid"], first);
    // The binding is final from the player's side as well: one who holds wx-1 cannot take a second
    // openid.
    EXPECT_EQ(Post(testsupport::BindRequest(first, "wx-2"))["ec"], ec::kOpenIdMismatch);
    EXPECT_EQ(Data(second, {"openid"})["openid"], nullptr);
}

TEST_P(GameServerTest, LeaderboardsRankHigherValuesFirstFromOne) {
    // Weekly scores 500, 900, 500 (ties go to the lower id) and one player without WeChat, who is left
    // out of the weekly board only.
    std::vector<std::int64_t> ids;
    const std::int64_t scores[] = {500, 900, 500, 1000};
    // The fourth player has the highest score but no WeChat binding, so the two boards must differ
    // at the very top.
    for (int i = 0; i < 4; ++i) {
        ids.push_back(Login(0));
        if (i < 3) Post(testsupport::BindRequest(ids[i], "wx-rank-" + std::to_string(i)));
        Upload(ids[i], {{"nickname", "p" + std::to_string(i)}});
        Upload(ids[i], {{"bestScore", scores[i]}, {"weeklyBestScore", scores[i]}}, true);
    }
    std::int64_t idle = Login(0);
    const std::string info = json::Write(Json{"nickname", "avatarurl"});
    auto page = [&](const std::string& board, std::int64_t player, std::int64_t begin, std::int64_t length) {
        return Post({{"action", "rankGet"},
                     {"rankName", board},
                     {"playerid", player},
                     {"beginIndex", begin},
                     {"length", length},
                     {"info", info}});
    };
    auto order = [](const Json& answer) {
        std::vector<std::int64_t> result;
        for (const Json& item : answer["data"]) result.push_back(item["playerid"].get<std::int64_t>());
        return result;
    };

    // 900 comes first, then the two scores of 500, with the player made earlier ahead.
    Json weekly = page("weeklyBestScore", ids[2], 1, 50);
    ASSERT_EQ(weekly["ec"], 0);
    EXPECT_EQ(order(weekly), (std::vector<std::int64_t>{ids[1], ids[0], ids[2]}));
    // The members asked for stand between the id and the rank, in the order of the request, and a
    // picture never set is null.
    EXPECT_EQ(json::Write(weekly["data"][0]),
              R"({"playerid":)" + std::to_string(ids[1]) +
                  R"(,"nickname":"p1","avatarurl":null,"rankIndex":1,"value":900})");
    EXPECT_EQ(weekly["mine"]["rankIndex"], 3);
    EXPECT_EQ(page("weeklyBestScore", ids[3], 1, 50)["mine"]["rankIndex"], 0);  // not bound to WeChat

    // The whole board is 1000, 900, 500, 500. Two entries from place 2 are therefore the players
    // with 900 and the first 500, and their ranks count from the start of the board, not of the
    // page.
    Json best = page("bestScore", idle, 2, 2);
    EXPECT_EQ(order(best), (std::vector<std::int64_t>{ids[1], ids[0]}));
    EXPECT_EQ(best["data"][0]["rankIndex"], 2);
    // A player without a score is not on the board and gets rank 0 and value 0 instead of an
    // error.
    EXPECT_EQ(best["mine"]["rankIndex"], 0);
    EXPECT_EQ(best["mine"]["value"], 0);

    // The own-entry form answers without a page; an unknown board is refused.
    Json mine =
        Post({{"action", "rankGet"}, {"rankName", "bestScore"}, {"playerid", ids[0]}, {"info", info}});
    // The same player is second on the weekly board but third here, because the unbound player
    // with 1000 counts on this one.
    EXPECT_EQ(mine["mine"]["rankIndex"], 3);
    EXPECT_EQ(mine.find("data"), mine.end());
    EXPECT_EQ(page("noSuchBoard", ids[0], 1, 50)["ec"], ec::kNoTier);

    // A new week empties the weekly board but not the best-score one.
    _clock.Advance(7 * kDayMs);
    EXPECT_TRUE(page("weeklyBestScore", ids[0], 1, 50)["data"].empty());
    // A length of 1 cuts the page to the leader, whose score from the week before still stands.
    EXPECT_EQ(order(page("bestScore", ids[0], 1, 1)), (std::vector<std::int64_t>{ids[3]}));
}

TEST_P(GameServerTest, APageReadAgainShowsEveryChangeSinceTheLastRead) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(Login(0));
        Upload(ids[i], {{"nickname", "p" + std::to_string(i)}});
        Upload(ids[i], {{"bestScore", 100 * (i + 1)}}, true);
    }
    auto page = [&](const std::string& info) {
        return Post({{"action", "rankGet"},
                     {"rankName", "bestScore"},
                     {"playerid", ids[0]},
                     {"beginIndex", 1},
                     {"length", 10},
                     {"info", info}});
    };
    const std::string both = json::Write(Json{"nickname", "avatarurl"});
    auto text = [&](const Json& answer) { return json::Write(answer["data"]); };
    // Each change, then the page (read twice, so that the second read is the one kept) as it must read.
    struct Step {
        // The changes add up from step to step, so each expected page contains the ones before it.
        // The ids are not known when the table is written, and ID0 to ID2 stand for the three
        // players.
        const char* name;
        std::function<void()> change;
        std::string data;
        std::int64_t mineIndex;
    } steps[] = {
        {"nothing changed", [] {},
         R"([{"playerid":ID2,"nickname":"p2","avatarurl":null,"rankIndex":1,"value":300},)"
         R"({"playerid":ID1,"nickname":"p1","avatarurl":null,"rankIndex":2,"value":200},)"
         R"({"playerid":ID0,"nickname":"p0","avatarurl":null,"rankIndex":3,"value":100}])",
         3},
        {"a new best moves its player up",
         [&] {
             Upload(ids[0], {{"bestScore", 250}}, true);
         },
         R"([{"playerid":ID2,"nickname":"p2","avatarurl":null,"rankIndex":1,"value":300},)"
         R"({"playerid":ID0,"nickname":"p0","avatarurl":null,"rankIndex":2,"value":250},)"
         R"({"playerid":ID1,"nickname":"p1","avatarurl":null,"rankIndex":3,"value":200}])",
         2},
        {"a new name and picture",
         [&] {
             Upload(ids[1], {{"nickname", "新名字"}, {"avatarurl", "http://a/1.png"}});
         },
         R"([{"playerid":ID2,"nickname":"p2","avatarurl":null,"rankIndex":1,"value":300},)"
         R"({"playerid":ID0,"nickname":"p0","avatarurl":null,"rankIndex":2,"value":250},)"
         R"({"playerid":ID1,"nickname":"新名字","avatarurl":"http://a/1.png","rankIndex":3,"value":200}])",
         2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        std::string expected = step.data;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "ID" + std::to_string(i);
            // Replaces until the placeholder is gone. The loop ends because an id is written in
            // digits and so cannot bring a new placeholder in.
            for (size_t at; (at = expected.find(name)) != std::string::npos;)
                expected.replace(at, name.size(), std::to_string(ids[i]));
        }
        page(both);
        Json answer = page(both);
        ASSERT_EQ(answer["ec"], 0);
        EXPECT_EQ(text(answer), expected);
        // The player's own rank has to follow the change as well: after 250 passes 200 it goes
        // from 3 to 2.
        EXPECT_EQ(answer["mine"]["rankIndex"], step.mineIndex);
        // The same page without the members asked for is another page, not the one kept.
        Json bare = page("[]");
        ASSERT_EQ(bare["data"].size(), 3u);
        EXPECT_EQ(bare["data"][0].find("nickname"), bare["data"][0].end());
    }
}

TEST_P(GameServerTest, ConcurrentWithdrawalsOfOneTierPayOutOnce) {
    // With 300 fen the balance could pay tier 1 ten times over, so what stops a second payout is
    // the limit of one withdrawal and not a lack of money.
    std::int64_t id = ReadyPlayer("wx-race", 300);
    const std::string body = json::Write(Json{{"action", "withdraw"},
                                              {"playerid", id},
                                              {"type", "cash"},
                                              {"openid", "wx-race"},
                                              {"packagename", "com.example.honeycomb"},
                                              {"degree", 1}});
    constexpr int kThreads = 16, kRequests = 1000;
    // Each request ends up in exactly one of paid, refused or broken, so the three sum to
    // kRequests, while next hands out the turns.
    std::atomic<int> next{0}, paid{0}, refused{0}, broken{0};
    std::vector<std::thread> threads;
    // Read once before the threads start, so that they share a constant string and stay out of the
    // session book.
    const std::string session = SessionOf(id);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread keeps a client of its own, so the requests really arrive side by side on
            // separate connections.
            auto client = NewClient();
            client.set_bearer_token_auth(session.c_str());
            // Taking the next number in one atomic step makes the threads share out exactly 1000
            // turns, whichever of them is faster.
            while (next.fetch_add(1) < kRequests) {
                // A connection the loaded loopback drops before any answer is tried again: the server never
                // saw that request, and what is checked is what the answered requests were paid.
                auto result = client.Post("/api", body, "application/json;charset=utf-8");
                for (int retry = 0; !result && result.error() == httplib::Error::Read && retry < 3; ++retry)
                    result = client.Post("/api", body, "application/json;charset=utf-8");
                auto answer = result ? json::Parse(result->body) : std::nullopt;
                // A lost answer, an unreadable one and a refusal by "ec" all count as broken,
                // since none of them says what the withdrawal decided. So does a status other than
                // 0 and -1.
                if (!answer || (*answer)["ec"] != 0) {
                    ++broken;
                } else if ((*answer)["status"] == 0) {
                    ++paid;
                } else if ((*answer)["status"] == -1) {
                    ++refused;
                } else {
                    ++broken;
                }
            }
        });
    }
    // The counters are final only once all threads have been joined.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(paid.load(), 1);
    EXPECT_EQ(refused.load(), kRequests - 1);
    EXPECT_EQ(broken.load(), 0);

    Json data = Data(id, {"totalcash", "totalpay"});
    // Balance and withdrawn total must still make up the 300 fen, here 270 and 30, so no payout
    // was booked on one side only. The single record below must agree with them.
    EXPECT_EQ(data["totalcash"].get<int>() + data["totalpay"].get<int>(), 300);
    EXPECT_EQ(data["totalpay"], 30);
    Json records = Post({{"action", "withdrawRecord"}, {"playerid", id}});
    EXPECT_EQ(records["data"].size(), 1u);
}

TEST_P(GameServerTest, EveryAnswerCarriesTheServerClockAsDate) {
    auto client = NewClient();
    // Plain GET requests are answered with 200 too, including one to the path that otherwise takes
    // posted requests.
    for (const char* path : {"/", "/time", "/api"}) {
        auto result = client.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path;
        // 10:00 in UTC+8 is 02:00 GMT. The date comes from the test's clock, so it can be compared
        // exactly.
        EXPECT_EQ(result->get_header_value("Date"), "Wed, 04 Mar 2026 02:00:00 GMT") << path;
    }
    // A day and 61 seconds move the weekday and all three parts of the time up to 02:01:01. The
    // timestamp in the body gives the same moment in milliseconds.
    _clock.Advance(kDayMs + 61'000);
    auto posted = client.Post("/api", R"({"action":"serverTimeStamp","playerid":0})", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->get_header_value("Date"), "Thu, 05 Mar 2026 02:01:01 GMT");
    EXPECT_EQ(json::Parse(posted->body).value()["timestamp"], kStartMs + kDayMs + 61'000);
}

TEST_P(GameServerTest, DemoPicturesAreServedAndOtherAvatarPathsAreNotFound) {
    auto client = NewClient();
    auto picture = client.Get("/avatar/42.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(picture->get_header_value("Cache-Control"), "max-age=86400");
    // The body must be the very bytes the generator makes for this id, so nothing is added or
    // recoded on the way out.
    EXPECT_EQ(picture->body, DemoAvatar::Png(42));
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Ids out of range, malformed names and the bare directory get a 404 with an empty body,
    // unlike API requests, which report their errors with status 200.
    for (const char* path : {"/avatar/0.png", "/avatar/-4.png", "/avatar/999999999999.png", "/avatar/4x2.png",
                             "/avatar/42.png.png", "/avatar/", "/avatar/../api"}) {
        auto result = client.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_TRUE(result->body.empty()) << path;
    }
}

TEST_P(GameServerTest, ScrambledExchangesWhenSwitchedOn) {
    ServerConfig config = TestConfig();
    config.scramble = true;
    // Each direction has a key of its own: requests are scrambled with the first and answers are
    // read back with the second.
    config.encryptKey = 1234567;
    config.decryptKey = -77;
    // SetUp has already started a server with plain exchanges, which gives way to the scrambled
    // one here.
    _server.reset();
    StartServer(config);
    // The channel holds characters of several bytes in UTF-8, so the scrambling is tried on more
    // than plain ASCII.
    const std::string body = R"({"action":"login","playerid":0,"version":105,"channel":"渠道"})";
    auto client = NewClient();
    auto result =
        client.Post("/api", scrambler::ScrambleRequest(body, config.encryptKey), "application/json");
    ASSERT_TRUE(result);
    auto text = scrambler::UnscrambleAnswer(result->body, config.decryptKey);
    ASSERT_TRUE(text);
    auto answer = json::Parse(*text);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["ec"], 0);
    // The new server starts on an empty database, so its first player has the id 1.
    EXPECT_EQ((*answer)["playerid"], 1);
    EXPECT_EQ((*answer)["session"].get<std::string>().size(), 64u);
    // A plain body does not read as a request when scrambling is on.
    result = client.Post("/api", body, "application/json");
    ASSERT_TRUE(result);
    // The refusal is scrambled like any other answer, so a client can read all answers in the same
    // way.
    EXPECT_EQ(scrambler::UnscrambleAnswer(result->body, config.decryptKey), R"({"ec":-100})");
}

// Makes a full set of the tests above for each store the support code names, with the store's name
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, GameServerTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
