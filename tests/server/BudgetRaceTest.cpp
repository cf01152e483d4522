// Withdrawals from a tier with a day budget, raced through several services over one store (PostgreSQL:
// three instances of four writers each, whose groups hold the rows of earlier requests while a later
// one wants the budget): the budget holds to the fen, every request is answered, none with -4.
#include "server/GameService.h"
#include "support/TestStores.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace server {
namespace {

constexpr std::int64_t kStartMs = 1'772'589'600'000;  // 2026-03-04 10:00 UTC+8
constexpr int kDegree = 7;
constexpr std::int64_t kCash = 10;
constexpr int kPlayers = 240;
constexpr int kPaidPerDay = 60;  // the day budget covers this many of the players

ServerConfig BudgetConfig() {
    ServerConfig config = ServerConfig::Defaults();
    // Only the budget may refuse: no conditions but the balance, one withdrawal per player.
    config.tiers = {{kDegree, kCash, 0, 0, 0, 1, kCash * kPaidPerDay}};
    // Every order waits for a reviewer, so none fails and gives its share of the budget back.
    config.reviewMode = ServerConfig::ReviewMode::kManual;
    config.sessions.allowSessionless = true;
    return config;
}

class BudgetRaceTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-budget-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
    }

    ManualClock _clock{kStartMs};
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
};

TEST_P(BudgetRaceTest, WritersOfSeveralInstancesKeepTheDayBudgetAndAnswerEveryRequest) {
    const int instances = _store->sqlite() ? 1 : 3;
    std::vector<std::unique_ptr<GameService>> services;
    std::mutex warningsMutex;
    std::vector<std::string> warnings;
    for (int i = 0; i < instances; ++i) {
        services.push_back(_store->Service(BudgetConfig(), _clock));
        ASSERT_NE(services.back(), nullptr);
        ASSERT_TRUE(services.back()->ok()) << services.back()->error();
        services.back()->SetWarningSink([&](const std::string& text) {
            std::lock_guard lock(warningsMutex);
            warnings.push_back(text);
        });
    }
    // Bound players with a balance for one withdrawal, made in the store directly.
    std::vector<std::int64_t> players;
    {
        auto store = _store->OpenStore(BudgetConfig());
        ASSERT_NE(store, nullptr);
        auto c = store->Connect();
        c->Begin();
        for (int i = 0; i < kPlayers; ++i) {
            const std::int64_t id = c->InsertPlayer(kStartMs, 1, "test");
            PlayerRow p = *c->LoadPlayer(id, StoreConnection::Lock::kForUpdate);
            p.totalCash = kCash;
            c->UpdateValues(p);
            ASSERT_TRUE(c->InsertBinding("wx-" + std::to_string(id), id));
            players.push_back(id);
        }
        ASSERT_TRUE(c->Commit());
    }

    // Every player asks twice at once, through two instances (as a player's request retried by the
    // game may): one writer's group holds a row that another's, holding the budget, waits for.
    constexpr int kThreads = 48;
    std::atomic<int> paid{0}, refusedByBudget{0}, refusedByCount{0}, other{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int n = t; n < 2 * kPlayers; n += kThreads) {
                // Neighbouring threads ask for the same player at once, through different instances.
                const std::int64_t id = players[static_cast<size_t>(n / 2)];
                GameService& service = *services[static_cast<size_t>((n / 2 + n % 2) % instances)];
                const Json answer = service.Handle({{"action", "withdraw"},
                                                    {"playerid", id},
                                                    {"type", "cash"},
                                                    {"openid", "wx-" + std::to_string(id)},
                                                    {"packagename", "com.example.honeycomb"},
                                                    {"degree", kDegree}});
                const int status =
                    answer.value("ec", ec::kServerError) == ec::kOk ? answer.value("status", 1) : 1;
                if (status == 0) {
                    ++paid;
                } else if (status == -6) {
                    ++refusedByBudget;
                } else if (status == -1 || status == -5) {
                    ++refusedByCount;  // this player's other asking was paid
                } else {
                    ++other;
                    ADD_FAILURE() << "player " << id << ": " << json::Write(answer);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(paid.load(), kPaidPerDay);
    EXPECT_EQ(refusedByCount.load(), kPaidPerDay);
    EXPECT_EQ(refusedByBudget.load(), 2 * kPlayers - 2 * kPaidPerDay);
    EXPECT_EQ(other.load(), 0);
    for (const std::string& warning : warnings) ADD_FAILURE() << warning;

    // What the store holds of the day: the budget, taken exactly.
    auto store = _store->OpenStore(BudgetConfig());
    ASSERT_NE(store, nullptr);
    auto c = store->Connect();
    std::int64_t taken = 0, withdrawn = 0;
    c->Begin();
    taken = c->LockTierDay(kDegree, services[0]->DayOf(kStartMs));
    for (std::int64_t id : players) withdrawn += c->LoadPlayer(id, StoreConnection::Lock::kNone)->totalPay;
    ASSERT_TRUE(c->Commit());
    EXPECT_EQ(taken, kCash * kPaidPerDay);
    EXPECT_EQ(withdrawn, kCash * kPaidPerDay);
}

INSTANTIATE_TEST_SUITE_P(Stores, BudgetRaceTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
