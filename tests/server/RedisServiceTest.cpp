// The service over Redis boards: the same rankGet answers as over the boards in memory, the same again
// after Redis lost everything and the service filled it back by itself, and a new week's empty board.
#include "server/GameService.h"
#include "server/boards/RedisBoards.h"
#include "support/PrivateRedis.h"
#include "support/SessionBook.h"
#include "support/TestStores.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace server {
namespace {

// 2026-03-04 (a Wednesday) 10:00 at UTC+8; the week ends 4 days and 14 hours later.
constexpr std::int64_t kStartMs = 1'772'589'600'000;
constexpr std::int64_t kWeekEndMs = kStartMs + (4 * 24 + 14) * 3'600'000LL;

ServerConfig TestConfig() {
    ServerConfig config = ServerConfig::Defaults();
    config.payoutDelayMs = 0;
    config.rankUnverifiedScores = true;  // uploaded values rank, as for a peer that sends no recorded games
    return config;
}

// Redis boards whose puts can be lost, as they are when the instance ends between its commit and its
// put: a lost put reaches Redis never, and says so.
class LosingBoards : public Boards {
public:
    LosingBoards(std::unique_ptr<Boards> real, const std::atomic<bool>& losing)
        : _real(std::move(real)), _losing(losing) {}

    void Put(const BoardRow& row) override {
        if (!_losing) _real->Put(row);
    }
    bool PutAll(const std::vector<BoardRow>& rows) override { return !_losing && _real->PutAll(rows); }
    bool shared() const override { return _real->shared(); }
    void SetWeek(std::int64_t week) override { _real->SetWeek(week); }
    std::int64_t week() const override { return _real->week(); }
    Found Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length, Entry& mine,
                std::vector<Entry>* page, std::string* stamp) const override {
        return _real->Query(board, playerId, begin, length, mine, page, stamp);
    }
    bool NeedsRebuild() const override { return _real->NeedsRebuild(); }
    bool Rebuild(const std::function<void(const std::function<void(const BoardRow&)>&)>& source) override {
        return _real->Rebuild(source);
    }

private:
    std::unique_ptr<Boards> _real;
    const std::atomic<bool>& _losing;
};

class RedisServiceTest : public testing::Test {
protected:
    void SetUp() override { OpenStore("sqlite"); }

    void OpenStore(const std::string& name) {
        ASSERT_FALSE(_redis.url().empty()) << "redis-local.sh did not start a Redis";
        _store = std::make_unique<testsupport::TestStore>(
            name, (std::filesystem::temp_directory_path() /
                   ("honeycomb-redis-service-" + std::to_string(getpid()) + ".db"))
                      .string());
    }

    std::unique_ptr<RedisBoards> NewRedisBoards() {
        std::string error;
        auto options = RedisBoards::ParseUrl(_redis.url(), error);
        EXPECT_TRUE(options) << error;
        return options ? std::make_unique<RedisBoards>(*options) : nullptr;
    }

    /// `losing`: the boards' puts are lost while the flag is set.
    void Open(bool redis, const std::atomic<bool>* losing = nullptr) {
        _service.reset();
        std::unique_ptr<Boards> boards;
        std::string error;
        if (redis) {
            boards = NewRedisBoards();
            ASSERT_NE(boards, nullptr);
            if (losing != nullptr) boards = std::make_unique<LosingBoards>(std::move(boards), *losing);
        } else {
            boards = OpenBoards("memory", error);
        }
        _service = std::make_unique<GameService>(_store->OpenStore(TestConfig()), std::move(boards),
                                                 testsupport::WithWechatKey(TestConfig()), _clock);
        _service->SetWarningSink([](const std::string&) {});
        ASSERT_TRUE(_service->ok()) << _service->error();
    }

    Json Call(const Json& request) { return _sessions.Call(*_service, request); }

    std::int64_t Player(std::int64_t score, bool bind, const std::string& name) {
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        const std::int64_t id = login["playerid"].get<std::int64_t>();
        if (bind) {
            EXPECT_EQ(Call(testsupport::BindRequest(id, "wx-" + name))["ec"], 0);
        }
        Json values = {{"weeklyBestScore", score},
                       {"bestScore", score},
                       {"nickname", name},
                       {"avatarurl", "https://a.example/" + name}};
        EXPECT_EQ(
            Call({{"action", "updatePlayerData"}, {"playerid", id}, {"rankInfo", json::Write(values)}})["ec"],
            0);
        return id;
    }

    Json Rank(const char* board, std::int64_t id) {
        return Call({{"action", "rankGet"},
                     {"rankName", board},
                     {"playerid", id},
                     {"beginIndex", 1},
                     {"length", 50},
                     {"info", R"(["nickname","avatarurl"])"}});
    }

    // Every player's answer on every board, whole.
    std::vector<std::string> Answers() {
        std::vector<std::string> answers;
        for (const char* board : {"weeklyBestScore", "bestScore", "totalPay"}) {
            for (std::int64_t id : _ids) answers.push_back(json::Write(Rank(board, id)));
        }
        return answers;
    }

    PrivateRedis _redis;
    ManualClock _clock{kStartMs};
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameService> _service;
    SessionBook _sessions;
    std::vector<std::int64_t> _ids;
};

TEST_F(RedisServiceTest, RanksAsInMemoryAndAgainAfterRedisLostEverything) {
    Open(true);
    // Ties (the lower id places first) and players without WeChat (not on the weekly board).
    const std::int64_t scores[] = {500, 900, 500, 100, 900, 700, 500, 50, 300, 900, 20, 500};
    for (size_t i = 0; i < std::size(scores); ++i) {
        _ids.push_back(Player(scores[i], i % 4 != 3, "玩家" + std::to_string(i)));
    }
    const auto onRedis = Answers();
    Json first = Rank("bestScore", _ids[0]);
    ASSERT_EQ(first["ec"], 0) << first;
    EXPECT_EQ(first["data"].size(), std::size(scores));
    EXPECT_EQ(first["data"][0]["playerid"], _ids[1]);  // 900 by the lowest id
    EXPECT_EQ(first["mine"]["rankIndex"], 5);          // behind three 900s and a 700, first of the 500s

    Open(false);
    EXPECT_EQ(Answers(), onRedis);

    Open(true);
    EXPECT_EQ(Answers(), onRedis);
    ASSERT_EQ(_redis.Command({"FLUSHALL"}), "OK");
    EXPECT_EQ(Rank("bestScore", _ids[0])["ec"], ec::kServerError);  // never a wrong place meanwhile
    // The service sees the empty Redis and fills it from the store by itself (bounded wait).
    for (int i = 0; i < 200 && Rank("bestScore", _ids[0])["ec"] != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(Answers(), onRedis);

    _clock.Set(kWeekEndMs);
    Json weekly = Rank("weeklyBestScore", _ids[1]);
    ASSERT_EQ(weekly["ec"], 0) << weekly;
    EXPECT_TRUE(weekly["data"].empty());
    EXPECT_EQ(weekly["mine"]["rankIndex"], 0);
    EXPECT_EQ(Rank("bestScore", _ids[0])["mine"]["rankIndex"], 5);
}

class RedisServiceStoresTest : public RedisServiceTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { OpenStore(GetParam()); }
};

TEST_P(RedisServiceStoresTest, ChangesWhosePutDiedWithTheirInstanceReachTheBoardsAtTheNextStart) {
    Open(true);
    for (int i = 0; i < 6; ++i) _ids.push_back(Player(100 * (i + 1), true, "p" + std::to_string(i)));

    // The instance commits three players' changes and ends before it puts them.
    std::atomic<bool> losing{false};
    Open(true, &losing);
    losing = true;
    for (size_t i = 0; i < 3; ++i) {
        Json values = {{"bestScore", 5'000 + i}, {"weeklyBestScore", 5'000 + i}, {"nickname", "new"}};
        ASSERT_EQ(Call({{"action", "updatePlayerData"},
                        {"playerid", _ids[i]},
                        {"rankInfo", json::Write(values)}})["ec"],
                  0);
    }
    _service.reset();

    // Redis lacks them: the fault took effect.
    {
        auto redis = NewRedisBoards();
        ASSERT_NE(redis, nullptr);
        Boards::Entry mine;
        ASSERT_EQ(redis->Query(Boards::kBest, _ids[0], 0, 0, mine, nullptr), Boards::Found::kYes);
        EXPECT_EQ(mine.value, 100);
    }
    // What the store holds, as boards filled from it show it.
    Open(false);
    const auto fromStore = Answers();
    EXPECT_EQ(Rank("bestScore", _ids[0])["mine"]["value"], 5'000);

    // The next instance puts what the store's change log holds before it serves.
    Open(true);
    EXPECT_EQ(Answers(), fromStore);
}

TEST_F(RedisServiceTest, AnInstanceStillRunningPutsTheChangesAnotherOneDiedWith) {
    OpenStore("postgresql");
    Open(true);
    for (int i = 0; i < 4; ++i) _ids.push_back(Player(100 * (i + 1), true, "p" + std::to_string(i)));
    // A second instance on the same store and Redis, serving all along.
    auto survivor = std::make_unique<GameService>(_store->OpenStore(TestConfig()), NewRedisBoards(),
                                                  testsupport::WithWechatKey(TestConfig()), _clock);
    survivor->SetWarningSink([](const std::string&) {});
    ASSERT_TRUE(survivor->ok()) << survivor->error();

    std::atomic<bool> losing{false};
    Open(true, &losing);
    losing = true;
    Json values = {{"bestScore", 9'000}, {"weeklyBestScore", 9'000}};
    ASSERT_EQ(
        Call(
            {{"action", "updatePlayerData"}, {"playerid", _ids[3]}, {"rankInfo", json::Write(values)}})["ec"],
        0);
    _service.reset();  // died before its put

    // The survivor's keeper finds the change in the store's log within its next checks.
    auto best = [&] {
        return survivor->Handle(
            {{"action", "rankGet"}, {"rankName", "bestScore"}, {"playerid", _ids[3]}, {"info", "[]"}});
    };
    for (int i = 0; i < 100 && best()["mine"]["value"] != 9'000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(best()["mine"]["value"], 9'000);
    EXPECT_EQ(best()["mine"]["rankIndex"], 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, RedisServiceStoresTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
