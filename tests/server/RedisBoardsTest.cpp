// The Redis boards beyond what every kind of boards does: filled again from the store after Redis lost
// everything, shared by several instances, and failing at once (never hanging) when Redis is gone.
#include "server/boards/RankBoards.h"
#include "server/boards/RedisBoards.h"
#include "support/PrivateRedis.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace server {
namespace {

using Source = std::function<void(const std::function<void(const BoardRow&)>&)>;

RedisBoards::Options OptionsFor(const std::string& url, const std::string& prefix) {
    std::string error;
    auto options = RedisBoards::ParseUrl(url, error);
    EXPECT_TRUE(options) << "no Redis at '" << url << "': " << error;
    if (!options) return {};
    options->prefix = prefix;
    return *options;
}

std::string SharedPrefix(const char* test) {
    return "test:" + std::to_string(getpid()) + ":" + test + ":";
}

std::vector<BoardRow> RandomRows(int players, std::int64_t week, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BoardRow> rows;
    for (int id = 1; id <= players; ++id) {
        BoardRow row;
        row.id = id;
        row.revision = 1 + static_cast<std::int64_t>(random() % 9);
        row.nickName = "玩家" + std::to_string(id);
        if (random() % 2 != 0) row.avatarUrl = "https://a.example/" + std::to_string(id);
        row.bound = random() % 4 != 0;
        row.bestScore = static_cast<std::int64_t>(random() % 20) * 100;
        row.weeklyBest = static_cast<std::int64_t>(random() % 20) * 100;
        row.weeklyWeek = week - static_cast<std::int64_t>(random() % 2);
        row.totalPay = static_cast<std::int64_t>(random() % 4) * 50;
        rows.push_back(row);
    }
    return rows;
}

Source SourceOf(const std::vector<BoardRow>& rows) {
    return [&rows](const std::function<void(const BoardRow&)>& visit) {
        for (const BoardRow& row : rows) visit(row);
    };
}

// Every player's own entry and every page of every board, as text, to compare two answers whole.
std::vector<std::string> Snapshot(const Boards& boards, std::int64_t players) {
    std::vector<std::string> lines;
    for (int b = 0; b < Boards::kBoardCount; ++b) {
        auto board = static_cast<Boards::Board>(b);
        for (std::int64_t id = 1; id <= players; ++id) {
            Boards::Entry mine;
            auto found = boards.Query(board, id, 0, 0, mine, nullptr);
            lines.push_back(std::to_string(b) + " mine " + std::to_string(id) + ": " +
                            std::to_string(static_cast<int>(found)) + " " + std::to_string(mine.index) + " " +
                            std::to_string(mine.value) + " " + mine.nickName.value_or("-"));
        }
        for (std::int64_t begin = 1; begin <= players; begin += 50) {
            Boards::Entry mine;
            std::vector<Boards::Entry> page;
            boards.Query(board, 1, begin, 50, mine, &page);
            for (const auto& e : page) {
                lines.push_back(std::to_string(b) + " page " + std::to_string(e.index) + ": " +
                                std::to_string(e.playerId) + " " + std::to_string(e.value) + " " +
                                e.nickName.value_or("-") + " " + e.avatarUrl.value_or("-"));
            }
        }
    }
    return lines;
}

TEST(RedisBoardsTest, AFlushedRedisIsRebuiltToTheSamePagesAndPositions) {
    PrivateRedis redis;
    ASSERT_FALSE(redis.url().empty()) << "redis-local.sh did not start a Redis";
    RedisBoards first(OptionsFor(redis.url(), "honeycomb:"));
    RedisBoards second(OptionsFor(redis.url(), "honeycomb:"));  // another instance
    const std::int64_t week = 2900;
    std::vector<BoardRow> store = RandomRows(300, week, 3);

    EXPECT_TRUE(first.NeedsRebuild());  // a new Redis is empty
    first.SetWeek(week);
    ASSERT_TRUE(first.Rebuild(SourceOf(store))) << first.lastError();
    EXPECT_FALSE(first.NeedsRebuild());
    EXPECT_FALSE(second.NeedsRebuild());
    second.SetWeek(week);
    const auto before = Snapshot(first, 300);
    ASSERT_EQ(Snapshot(second, 300), before);  // the same answers whichever instance is asked

    ASSERT_EQ(redis.Command({"FLUSHALL"}), "OK");
    EXPECT_TRUE(first.NeedsRebuild());
    Boards::Entry mine;
    EXPECT_EQ(first.Query(Boards::kBest, 1, 1, 10, mine, nullptr), Boards::Found::kFailed);
    // A change arriving before the rebuild is kept by it.
    store[4].revision += 1;
    store[4].bestScore = 1900;
    second.Put(store[4]);

    ASSERT_TRUE(second.Rebuild(SourceOf(store))) << second.lastError();
    EXPECT_FALSE(first.NeedsRebuild());
    auto after = Snapshot(first, 300);
    EXPECT_NE(after, before);  // player 5's change is in
    RedisBoards reference(OptionsFor(redis.url(), "reference:"));
    reference.SetWeek(week);
    ASSERT_TRUE(reference.Rebuild(SourceOf(store)));
    EXPECT_EQ(after, Snapshot(reference, 300));
    EXPECT_EQ(Snapshot(second, 300), after);
}

// Each instance answers from its own copy, kept current from Redis's log of changes: whatever another
// instance changes is in the very next answer, and a copy the log no longer reaches (trimmed, or
// Redis emptied and filled again) is read again whole.
TEST(RedisBoardsTest, AnInstancesCopyFollowsEveryChangeAnotherInstanceMakes) {
    PrivateRedis redis;
    ASSERT_FALSE(redis.url().empty()) << "redis-local.sh did not start a Redis";
    RedisBoards first(OptionsFor(redis.url(), "honeycomb:"));
    RedisBoards::Options short_log = OptionsFor(redis.url(), "honeycomb:");
    short_log.logLength = 10;
    RedisBoards second(short_log);  // another instance, keeping a short log
    std::int64_t week = 40;
    std::vector<BoardRow> store = RandomRows(250, week, 11);
    first.SetWeek(week);
    second.SetWeek(week);
    ASSERT_TRUE(first.Rebuild(SourceOf(store))) << first.lastError();
    auto expected = [&] {
        RankBoards memory;
        memory.SetWeek(week);
        memory.Rebuild(SourceOf(store));
        return Snapshot(memory, 250);
    };
    ASSERT_EQ(Snapshot(first, 250), expected());

    auto change = [&](size_t at, std::int64_t best) {
        store[at].revision += 1;
        store[at].bestScore = best;
        second.Put(store[at]);
    };
    struct Case {
        const char* name;
        std::function<void()> apply;
    } cases[] = {
        {"a best raised to the top", [&] { change(7, 5000); }},
        {"a tie broken by the lower id",
         [&] {
             change(20, 3000);
             change(9, 3000);
         }},
        {"a player renamed and unbound",
         [&] {
             store[3].revision += 1;
             store[3].nickName = "新名字";
             store[3].bound = false;
             second.Put(store[3]);
         }},
        {"a row older than the one held",
         [&] {
             BoardRow stale = store[7];
             stale.revision -= 1;
             stale.bestScore = 1;
             second.Put(stale);
         }},
        {"the week moved on",
         [&] {
             week += 1;
             second.SetWeek(week);
         }},
        {"players dropped by a rebuild",
         [&] {
             store.resize(240);
             ASSERT_TRUE(second.Rebuild(SourceOf(store))) << second.lastError();
         }},
        {"more changes than the log keeps",
         [&] {
             for (int i = 0; i < 400; ++i) change(static_cast<size_t>(i % 200), 100 + i);
         }},
        {"the log trimmed past the copy",
         [&] {
             change(50, 7777);
             ASSERT_NE(redis.Command({"XTRIM", "honeycomb:log", "MAXLEN", "0"}), "0");
         }},
        {"Redis emptied and filled again",
         [&] {
             ASSERT_EQ(redis.Command({"FLUSHALL"}), "OK");
             change(60, 8888);
             ASSERT_TRUE(second.Rebuild(SourceOf(store))) << second.lastError();
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        each.apply();
        EXPECT_EQ(Snapshot(first, 250), expected());
    }
}

TEST(RedisBoardsTest, ARebuildKeepsNewerRowsAndDropsPlayersTheStoreLacks) {
    const std::string url = testsupport::TestServiceUrl("redis.url");
    RedisBoards boards(OptionsFor(url, SharedPrefix("keeps")));
    RedisBoards other(OptionsFor(url, SharedPrefix("keeps")));
    ASSERT_TRUE(boards.Rebuild([](const auto&) {})) << boards.lastError();

    std::vector<BoardRow> store = RandomRows(20, 0, 5);
    for (BoardRow row : store) {
        row.revision += 10;  // sent by an instance after the store was read
        row.bestScore = 5000 + row.id;
        boards.Put(row);
    }
    BoardRow stranger = store[0];
    stranger.id = 777;  // a player of another database under the same prefix
    boards.Put(stranger);
    BoardRow newcomer = store[0];
    newcomer.id = 21;  // a player made while the rebuild runs

    ASSERT_TRUE(boards.Rebuild([&](const std::function<void(const BoardRow&)>& visit) {
        for (const BoardRow& row : store) visit(row);
        other.Put(newcomer);
    })) << boards.lastError();
    Boards::Entry mine;
    for (const BoardRow& row : store) {
        ASSERT_EQ(boards.Query(Boards::kBest, row.id, 0, 0, mine, nullptr), Boards::Found::kYes);
        EXPECT_EQ(mine.value, 5000 + row.id) << "player " << row.id;
    }
    EXPECT_EQ(boards.Query(Boards::kBest, 777, 0, 0, mine, nullptr), Boards::Found::kUnknownPlayer);
    EXPECT_EQ(boards.Query(Boards::kBest, 21, 0, 0, mine, nullptr), Boards::Found::kYes);
    std::vector<Boards::Entry> page;
    ASSERT_EQ(boards.Query(Boards::kBest, 1, 1, 100, mine, &page), Boards::Found::kYes);
    for (const auto& e : page) EXPECT_NE(e.playerId, 777);
}

TEST(RedisBoardsTest, AStoreFailingMidRebuildLeavesTheLockFreeAndTheBoardsMarked) {
    PrivateRedis redis;
    ASSERT_FALSE(redis.url().empty());
    RedisBoards boards(OptionsFor(redis.url(), "honeycomb:"));
    std::vector<BoardRow> store = RandomRows(2000, 0, 9);
    ASSERT_TRUE(boards.Rebuild(SourceOf(store)));
    int visited = 0;
    EXPECT_FALSE(boards.Rebuild([&](const std::function<void(const BoardRow&)>& visit) {
        for (const BoardRow& row : store) {
            visit(row);
            if (++visited == 700) throw StoreError("the database went away");  // answers still queued
        }
    }));
    EXPECT_NE(boards.lastError().find("the database went away"), std::string::npos) << boards.lastError();
    EXPECT_TRUE(boards.NeedsRebuild());
    EXPECT_EQ(redis.Command({"EXISTS", "honeycomb:rebuild"}), "0");
    // Its connection is not handed to the next call with answers of the failed rebuild still on it.
    Boards::Entry mine;
    std::vector<Boards::Entry> page;
    ASSERT_EQ(boards.Query(Boards::kBest, 1, 1, 5, mine, &page), Boards::Found::kYes);
    EXPECT_EQ(page.size(), 5u);
    ASSERT_TRUE(boards.Rebuild(SourceOf(store)));
    EXPECT_FALSE(boards.NeedsRebuild());
}

TEST(RedisBoardsTest, APageAnInstanceHoldsChangesWithAnotherInstancesChange) {
    const std::string url = testsupport::TestServiceUrl("redis.url");
    RedisBoards first(OptionsFor(url, SharedPrefix("pages")));
    RedisBoards second(OptionsFor(url, SharedPrefix("pages")));
    first.SetWeek(3);
    std::vector<BoardRow> store = RandomRows(60, 3, 21);
    ASSERT_TRUE(first.Rebuild(SourceOf(store))) << first.lastError();
    auto page = [&](const RedisBoards& boards, Boards::Board board) {
        Boards::Entry mine;
        std::vector<Boards::Entry> entries;
        EXPECT_EQ(boards.Query(board, 1, 1, 20, mine, &entries), Boards::Found::kYes);
        std::string text;
        for (const auto& e : entries) {
            text += std::to_string(e.playerId) + "=" + std::to_string(e.value) + ":" +
                    e.nickName.value_or("-") + " ";
        }
        return text;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"a best raised to the top",
         [&] {
             store[30].revision += 1;
             store[30].bestScore = 999999;
             second.Put(store[30]);
         }},
        {"a ranked player renamed",
         [&] {
             store[30].revision += 1;
             store[30].nickName = "新名字";
             second.Put(store[30]);
         }},
        {"the week moved on", [&] { second.SetWeek(4); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::string best = page(first, Boards::kBest), weekly = page(first, Boards::kWeekly);
        EXPECT_EQ(page(first, Boards::kBest), best);  // unchanged, from the held page
        change.apply();
        EXPECT_EQ(page(first, Boards::kBest), page(second, Boards::kBest));
        EXPECT_EQ(page(first, Boards::kWeekly), page(second, Boards::kWeekly));
        EXPECT_TRUE(page(first, Boards::kBest) != best || page(first, Boards::kWeekly) != weekly);
        RedisBoards fresh(OptionsFor(url, SharedPrefix("pages")));  // holds no pages
        EXPECT_EQ(page(first, Boards::kBest), page(fresh, Boards::kBest));
        EXPECT_EQ(page(first, Boards::kWeekly), page(fresh, Boards::kWeekly));
    }
}

TEST(RedisBoardsTest, InstancesRebuildingAtOnceAgree) {
    const std::string url = testsupport::TestServiceUrl("redis.url");
    const std::string prefix = SharedPrefix("together");
    std::vector<BoardRow> store = RandomRows(400, 7, 11);
    std::vector<std::unique_ptr<RedisBoards>> instances;
    for (int i = 0; i < 3; ++i) {
        instances.push_back(std::make_unique<RedisBoards>(OptionsFor(url, prefix)));
        instances.back()->SetWeek(7);
    }
    std::atomic<int> rebuilt{0};
    std::vector<std::thread> threads;
    for (auto& instance : instances) {
        threads.emplace_back(
            [&, boards = instance.get()] { rebuilt += boards->Rebuild(SourceOf(store)) ? 1 : 0; });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(rebuilt.load(), 3);
    RedisBoards reference(OptionsFor(url, SharedPrefix("together-reference")));
    reference.SetWeek(7);
    ASSERT_TRUE(reference.Rebuild(SourceOf(store)));
    const auto expected = Snapshot(reference, 400);
    for (auto& instance : instances) EXPECT_EQ(Snapshot(*instance, 400), expected);
}

TEST(RedisBoardsTest, AStoppedRedisFailsQueriesAndMarksTheBoardsForRebuild) {
    auto redis = std::make_unique<PrivateRedis>();
    ASSERT_FALSE(redis->url().empty());
    RedisBoards boards(OptionsFor(redis->url(), "honeycomb:"));
    std::vector<BoardRow> store = RandomRows(10, 0, 1);
    ASSERT_TRUE(boards.Rebuild(SourceOf(store)));
    Boards::Entry mine;
    ASSERT_EQ(boards.Query(Boards::kBest, 1, 0, 0, mine, nullptr), Boards::Found::kYes);
    redis->Stop();
    EXPECT_EQ(boards.Query(Boards::kBest, 1, 0, 0, mine, nullptr), Boards::Found::kFailed);
    EXPECT_FALSE(boards.lastError().empty());
    boards.Put(store[0]);
    EXPECT_TRUE(boards.NeedsRebuild());
    EXPECT_FALSE(boards.Rebuild(SourceOf(store)));
    EXPECT_TRUE(boards.NeedsRebuild());
}

// A peer that takes connections and never answers: a hung Redis, or one behind a dead link.
class SilentPeer {
public:
    SilentPeer() {
        _socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] {
            while (!_stop) {
                pollfd ready{_socket, POLLIN, 0};
                if (::poll(&ready, 1, 50) <= 0) continue;
                int peer = ::accept(_socket, nullptr, nullptr);
                if (peer >= 0) {
                    _peers.push_back(peer);
                    ++accepted;
                }
            }
        });
    }
    ~SilentPeer() {
        _stop = true;
        _thread.join();
        for (int peer : _peers) ::close(peer);
        ::close(_socket);
    }
    int port() const { return _port; }
    std::atomic<int> accepted{0};

private:
    int _socket = -1, _port = 0;
    std::atomic<bool> _stop{false};
    std::vector<int> _peers;
    std::thread _thread;
};

TEST(RedisBoardsTest, ARedisThatNeverAnswersTimesOutAndIsNotAskedAgainForAWhile) {
    SilentPeer peer;
    RedisBoards::Options options;
    options.port = peer.port();
    options.commandTimeoutMs = 200;
    options.retryAfterMs = 60000;
    RedisBoards boards(options);
    Boards::Entry mine;
    EXPECT_EQ(boards.Query(Boards::kBest, 1, 0, 0, mine, nullptr), Boards::Found::kFailed);
    // Later calls fail without waiting on a new connection: none is opened during the back-off.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(boards.Query(Boards::kWeekly, 1, 1, 10, mine, nullptr), Boards::Found::kFailed);
        boards.Put(BoardRow{1, std::nullopt, std::nullopt, true, 10, 10, 0, 0, 1});
    }
    EXPECT_TRUE(boards.NeedsRebuild());
    EXPECT_FALSE(boards.Rebuild([](const auto&) {}));
    for (int i = 0; i < 20 && peer.accepted.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(peer.accepted.load(), 1);
}

TEST(RedisBoardsTest, AddressesAreReadOrRefused) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port, db;
    } cases[] = {
        {"redis://127.0.0.1:6390", true, "127.0.0.1", 6390, 0},
        {"redis://cache.internal:7000/5", true, "cache.internal", 7000, 5},
        {"redis://localhost", true, "localhost", 6379, 0},
        {"redis://127.0.0.1:6379/", true, "127.0.0.1", 6379, 0},
        {"http://127.0.0.1:6379", false, "", 0, 0},
        {"redis://:6379", false, "", 0, 0},
        {"redis://127.0.0.1:0", false, "", 0, 0},
        {"redis://127.0.0.1:99999", false, "", 0, 0},
        {"redis://127.0.0.1:63a9", false, "", 0, 0},
        {"redis://127.0.0.1:6379/x", false, "", 0, 0},
        {"redis://127.0.0.1:6379/-1", false, "", 0, 0},
        {"redis://user:secret@127.0.0.1:6379", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto options = RedisBoards::ParseUrl(c.url, error);
        EXPECT_EQ(options.has_value(), c.ok) << c.url;
        if (!options || !c.ok) {
            EXPECT_FALSE(error.empty()) << c.url;
            continue;
        }
        EXPECT_EQ(options->host, c.host) << c.url;
        EXPECT_EQ(options->port, c.port) << c.url;
        EXPECT_EQ(options->db, c.db) << c.url;
    }
}

}  // namespace
}  // namespace server
