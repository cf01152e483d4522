// The weekly board's settlement and rewards, through GameService directly: a fresh database per test
// and a clock the test moves across the week's end.
#include "server/GameService.h"
#include "server/actions/AccountActions.h"
#include "support/SessionBook.h"
#include "support/TestStores.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace server {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 24 * kHourMs;
// 2026-03-04 (a Wednesday) 10:00 in the server's default zone (UTC+8); the week began on Monday
// 2026-03-02 and ends at Monday 2026-03-09 00:00, 4 days and 14 hours later.
constexpr std::int64_t kStartMs = 1'772'589'600'000;
constexpr std::int64_t kWeekEndMs = kStartMs + 4 * kDayMs + 14 * kHourMs;

ServerConfig TestConfig() {
    ServerConfig config = ServerConfig::Defaults();
    config.payoutDelayMs = 0;
    config.weekRankBrackets = {{1, 1, 1, 500, "first"}, {2, 2, 3, 200, "second"}, {3, 4, 5, 100, "third"}};
    config.weekRankValidityDays = 3;
    // The settlement is tested over uploaded values, as for a peer that cannot send recorded games;
    // verified scores have tests of their own.
    config.rankUnverifiedScores = true;
    return config;
}

class GameServiceTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-service-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
        Open();
    }

    void TearDown() override {
        _service.reset();
        _store.reset();
    }

    void Open(const ServerConfig& config = TestConfig()) {
        _service.reset();
        _service = _store->Service(config, _clock);
        ASSERT_NE(_service, nullptr);
        _service->SetWarningSink([](const std::string&) {});
        ASSERT_TRUE(_service->ok()) << _service->error();
    }

    // Handles `request` with the session last issued to its "playerid", as the game sends it.
    Json Call(const Json& request) { return _sessionBook.Call(*_service, request); }

    // A player bound to WeChat as "wx-<id>" (unless `bind` is false) with this week's best `score`.
    std::int64_t Player(std::int64_t score, bool bind = true) {
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        std::int64_t id = login["playerid"].get<std::int64_t>();
        if (bind) {
            EXPECT_EQ(Call(testsupport::BindRequest(id, OpenId(id)))["ec"], 0);
        }
        Json values = {{"weeklyBestScore", score}, {"bestScore", score}};
        EXPECT_EQ(
            Call({{"action", "updatePlayerData"}, {"playerid", id}, {"rankInfo", json::Write(values)}})["ec"],
            0);
        return id;
    }

    static std::string OpenId(std::int64_t id) { return "wx-" + std::to_string(id); }

    Json History(std::int64_t id) {
        Json answer =
            Call({{"action", "getPlayerData"}, {"playerid", id}, {"info", R"(["historyRankIndex"])"}});
        EXPECT_EQ(answer["ec"], 0);
        return answer["data"]["historyRankIndex"];
    }

    Json Rewards(std::int64_t id) {
        Json answer = Call({{"action", "getWeekRankCanWithdrawData"}, {"playerid", id}});
        EXPECT_EQ(answer["ec"], 0);
        return answer["data"];
    }

    Json Claim(std::int64_t id, std::int64_t rankIndex, const std::string& recordDate,
               const std::string& rankName = "weeklyBestScore") {
        return Call({{"action", "weekRankWithdraw"},
                     {"playerid", id},
                     {"openid", OpenId(id)},
                     {"packagename", "com.example.honeycomb"},
                     {"rankName", rankName},
                     {"rankIndex", rankIndex},
                     {"recordDate", recordDate}});
    }

    // The player's weekly payment records once the payout worker has settled every one (bounded wait).
    Json WeeklyRecords(std::int64_t id) {
        Json records;
        for (int i = 0; i < 1000; ++i) {
            records = Call({{"action", "weekRankWithdrawRecord"}, {"playerid", id}})["data"];
            bool settled = true;
            for (const Json& r : records) settled = settled && (r["status"] == 4 || r["status"] == 5);
            if (settled) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return records;
    }

    std::int64_t TotalPay(std::int64_t id) {
        Json answer = Call({{"action", "getPlayerData"}, {"playerid", id}, {"info", R"(["totalpay"])"}});
        return answer["data"]["totalpay"].get<std::int64_t>();
    }

    ManualClock _clock{kStartMs};
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameService> _service;
    SessionBook _sessionBook;
};

TEST(NewPlayerLimitTest, AnIpv6HostCountsByItsPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& [peer, counted] : cases)
        EXPECT_EQ(AccountActions::AccountAddress(peer), counted) << peer;
}

TEST_P(GameServiceTest, WeekEndFixesPlacesAndCreatesTheBracketsRewards) {
    // Scores with a tie (the lower id places first), a player without WeChat (not on the weekly board)
    // and places beyond the last bracket.
    const std::int64_t scores[] = {300, 900, 500, 500, 100, 700, 50};
    std::vector<std::int64_t> ids;
    for (std::int64_t score : scores) ids.push_back(Player(score));
    const std::int64_t unbound = Player(5000, false);
    const std::int64_t expectedPlace[] = {5, 1, 3, 4, 6, 2, 7};
    const std::int64_t expectedCash[] = {100, 500, 200, 100, 0, 200, 0};

    _clock.Set(kWeekEndMs - 1);
    EXPECT_EQ(History(ids[1]), nullptr);
    EXPECT_TRUE(Rewards(ids[1]).empty());

    _clock.Set(kWeekEndMs);
    // Many requests race to be the first of the new week; the week is settled once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] { Rewards(ids[static_cast<size_t>(t) % ids.size()]); });
    }
    for (std::thread& thread : threads) thread.join();
    Open();  // a restart does not settle the week again

    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE("score " + std::to_string(scores[i]));
        EXPECT_EQ(json::Write(History(ids[i])),
                  R"({"date":"2026-03-02","weeklyBestScore":)" + std::to_string(expectedPlace[i]) + "}");
        Json rewards = Rewards(ids[i]);
        if (expectedCash[i] == 0) {
            EXPECT_TRUE(rewards.empty());
            continue;
        }
        ASSERT_EQ(rewards.size(), 1u);
        EXPECT_EQ(json::Write(rewards[0]),
                  R"({"rankName":"weeklyBestScore","rankIndex":)" + std::to_string(expectedPlace[i]) +
                      R"(,"rankValue":)" + std::to_string(scores[i]) + R"(,"cash":)" +
                      std::to_string(expectedCash[i]) +
                      R"(,"recordDate":"2026-03-02","validDay":"2026-03-12 00:00:00","isValid":1})");
    }
    EXPECT_EQ(History(unbound), nullptr);
    EXPECT_TRUE(Rewards(unbound).empty());

    // The new week's board starts empty; the best-ever board keeps its places.
    Json weekly = Call({{"action", "rankGet"},
                        {"rankName", "weeklyBestScore"},
                        {"playerid", ids[1]},
                        {"beginIndex", 1},
                        {"length", 50},
                        {"info", "[]"}});
    EXPECT_TRUE(weekly["data"].empty());
    EXPECT_EQ(weekly["mine"]["rankIndex"], 0);
    Json best =
        Call({{"action", "rankGet"}, {"rankName", "bestScore"}, {"playerid", ids[1]}, {"info", "[]"}});
    EXPECT_EQ(best["mine"]["rankIndex"], 2);  // behind the unbound player's 5000
}

TEST_P(GameServiceTest, ARewardIsPaidOnceOnTopOfTheBalance) {
    const std::int64_t winner = Player(900);
    const std::int64_t second = Player(800);
    _clock.Set(kWeekEndMs + kHourMs);
    ASSERT_EQ(Rewards(winner).size(), 1u);
    const std::string date = "2026-03-02";

    // Refusals in the game's codes, none of which pays.
    EXPECT_EQ(Claim(winner, 1, date, "bestScore")["ec"], ec::kNoTier);
    EXPECT_EQ(Claim(winner, 2, date)["ec"], ec::kNoReward);  // not the winner's place
    EXPECT_EQ(Claim(winner, 1, "2026-02-23")["ec"], ec::kNoReward);
    EXPECT_EQ(Claim(424242, 1, date)["ec"], ec::kNoSession);  // no session names an unknown player
    Json wrongOpenId = Call({{"action", "weekRankWithdraw"},
                             {"playerid", winner},
                             {"openid", OpenId(second)},
                             {"packagename", "p"},
                             {"rankName", "weeklyBestScore"},
                             {"rankIndex", 1},
                             {"recordDate", date}});
    EXPECT_EQ(wrongOpenId["ec"], ec::kOpenIdMismatch);
    EXPECT_EQ(TotalPay(winner), 0);

    // Concurrent claims of one reward: one pays, every other answers "already collected".
    std::atomic<int> paid{0}, taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t) {
        threads.emplace_back([&] {
            Json answer = Claim(winner, 1, date);
            if (answer["ec"] == 0) {
                ++paid;
                EXPECT_EQ(answer["totalpay"], 500);
                EXPECT_TRUE(answer["orderid"].is_number_integer());
            } else if (answer["ec"] == ec::kRewardTaken) {
                ++taken;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(paid.load(), 1);
    EXPECT_EQ(taken.load(), 31);
    EXPECT_EQ(Claim(winner, 1, date)["ec"], ec::kRewardTaken);
    EXPECT_EQ(TotalPay(winner), 500);
    EXPECT_EQ(Rewards(winner)[0]["isValid"], 0);

    // The payout worker pays the reward.
    Json record = WeeklyRecords(winner);
    ASSERT_EQ(record.size(), 1u);
    record = record[0];
    record.erase("orderid");
    EXPECT_EQ(
        json::Write(record),
        R"({"status":4,"rankName":"weeklyBestScore","rankIndex":1,"cash":500,"recordDate":"2026-03-02",)"
        R"("insertTime":"2026-03-09 01:00:00"})");

    // The reward counts on the withdrawn-total board, and does not shrink the balance a video explains:
    // one video explains 100 fen plus the 200 fen first-game gift.
    Json pay = Call({{"action", "rankGet"}, {"rankName", "totalPay"}, {"playerid", winner}, {"info", "[]"}});
    EXPECT_EQ(pay["mine"]["value"], 500);
    EXPECT_EQ(pay["mine"]["rankIndex"], 1);
    Call({{"action", "updatePlayerData"}, {"playerid", winner}, {"event", "videonum"}});
    Call({{"action", "updatePlayerData"}, {"playerid", winner}, {"info", R"({"totalcash":300})"}});
    EXPECT_EQ(Call({{"action", "getPlayerData"},
                    {"playerid", winner},
                    {"info", R"(["totalcash"])"}})["data"]["totalcash"],
              300);
}

TEST_P(GameServiceTest, AFailedRewardPaymentReopensTheReward) {
    ServerConfig config = TestConfig();
    config.payoutFailureRate = 1;
    Open(config);
    const std::int64_t winner = Player(900);
    _clock.Set(kWeekEndMs + kHourMs);
    const std::string date = "2026-03-02";
    Json first = Claim(winner, 1, date);
    ASSERT_EQ(first["ec"], 0);
    EXPECT_EQ(first["totalpay"], 500);
    Json records = WeeklyRecords(winner);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], 5);
    // The withdrawn total is returned and the reward can be claimed again, once at a time.
    EXPECT_EQ(TotalPay(winner), 0);
    EXPECT_EQ(Rewards(winner)[0]["isValid"], 1);
    Open();  // the provider pays now; the failed record survives the restart
    Json second = Claim(winner, 1, date);
    ASSERT_EQ(second["ec"], 0);
    EXPECT_NE(second["orderid"], first["orderid"]);
    EXPECT_EQ(Claim(winner, 1, date)["ec"], ec::kRewardTaken);
    records = WeeklyRecords(winner);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["status"], 4);
    EXPECT_EQ(records[1]["status"], 5);
    EXPECT_EQ(TotalPay(winner), 500);
    EXPECT_EQ(Rewards(winner)[0]["isValid"], 0);
}

TEST_P(GameServiceTest, ARewardEndsWithItsValidityPeriod) {
    const std::int64_t id = Player(900);
    // Settled a day late (the server was down at the week's end): the claim period starts then.
    const std::int64_t settledMs = kWeekEndMs + kDayMs;
    _clock.Set(settledMs);
    Json rewards = Rewards(id);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0]["validDay"], "2026-03-13 00:00:00");

    _clock.Set(settledMs + 3 * kDayMs - 1);
    EXPECT_EQ(Rewards(id)[0]["isValid"], 1);
    _clock.Set(settledMs + 3 * kDayMs);
    EXPECT_EQ(Rewards(id)[0]["isValid"], 0);
    EXPECT_EQ(Claim(id, 1, "2026-03-02")["ec"], ec::kRewardExpired);
    EXPECT_EQ(TotalPay(id), 0);
    // An ended reward stays listed for a week, then drops out of the list.
    _clock.Advance(7 * kDayMs);
    EXPECT_TRUE(Rewards(id).empty());
}

TEST_P(GameServiceTest, PagesAreWrittenAsTheJsonWriterWritesThem) {
    // Pages are written straight to text; every nickname must come out as the JSON writer writes it,
    // escapes and all.
    const std::vector<std::string> nickNames = {
        "plain",
        "玩家一号",
        "quote \" and \\ backslash",
        "line\nbreak\ttab\x01\x1f",
        "\x7f del",
        "emoji \xF0\x9F\x90\x9D",
        "",
        "/slash/ and <tags>",
    };
    std::vector<std::int64_t> ids;
    for (size_t i = 0; i < nickNames.size(); ++i) {
        const std::int64_t id = Player(1000 + static_cast<std::int64_t>(i));
        Json values = {{"nickname", nickNames[i]}};
        ASSERT_EQ(
            Call({{"action", "updatePlayerData"}, {"playerid", id}, {"rankInfo", json::Write(values)}})["ec"],
            0);
        ids.push_back(id);
    }
    const Json request = {{"action", "rankGet"}, {"rankName", "bestScore"},
                          {"playerid", ids[0]},  {"beginIndex", 1},
                          {"length", 50},        {"info", R"(["nickname","avatarurl"])"}};
    for (int read = 0; read < 2; ++read) {  // written, then from the pages kept
        SCOPED_TRACE(read);
        const std::string text = _service->HandleWritten(request).text;
        auto parsed = json::Parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(json::Write(*parsed), text);
        ASSERT_EQ((*parsed)["data"].size(), nickNames.size());
        for (size_t i = 0; i < nickNames.size(); ++i) {
            const Json& entry = (*parsed)["data"][nickNames.size() - 1 - i];  // higher scores first
            EXPECT_EQ(entry["playerid"], ids[i]);
            EXPECT_EQ(entry["nickname"], nickNames[i]);
            EXPECT_EQ(json::Write(entry), R"({"playerid":)" + std::to_string(ids[i]) + R"(,"nickname":)" +
                                              json::Write(Json(nickNames[i])) + R"(,"avatarurl":)" +
                                              json::Write(entry["avatarurl"]) + R"(,"rankIndex":)" +
                                              std::to_string(nickNames.size() - i) + R"(,"value":)" +
                                              std::to_string(1000 + i) + "}");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, GameServiceTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
