// The payout pipeline and the video interval through GameService directly: a fresh database per test,
// a clock the test moves, and the simulated payment provider's own ledger read back with SQLite.
#include "server/GameService.h"
#include "server/PaymentProvider.h"
#include "support/SessionBook.h"
#include "support/TestStores.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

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

constexpr std::int64_t kSecondMs = 1'000;
constexpr std::int64_t kDayMs = 86'400'000;
// 2026-03-04 (a Wednesday) 10:00 in the server's default zone (UTC+8).
constexpr std::int64_t kStartMs = 1'772'589'600'000;

ServerConfig PipelineConfig() {
    ServerConfig config = ServerConfig::Defaults();
    config.tiers = {{1, 30, 0, 0, 0, 1, 0}, {2, 50, 0, 0, 0, 1, 0}, {3, 40, 0, 0, 0, 3, 80}};
    config.firstWithdrawalHoldSeconds = 0;
    config.videoMinIntervalSeconds = 0;
    config.payoutDelayMs = 0;
    return config;
}

class PayoutTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-payout-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
    }

    void TearDown() override {
        _service.reset();
        _store.reset();
    }

    void Open(const ServerConfig& config) {
        _service.reset();
        // A fresh store again after a TearDown() inside the test.
        if (!_store) _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
        _service = _store->Service(config, _clock);
        ASSERT_NE(_service, nullptr);
        _service->SetWarningSink([this](const std::string& text) {
            std::lock_guard lock(_warningsMutex);
            _warnings.push_back(text);
        });
        ASSERT_TRUE(_service->ok()) << _service->error();
    }

    // Handles `request` with the session last issued to its "playerid", as the game sends it.
    Json Call(const Json& request) { return _sessionBook.Call(*_service, request); }

    // A player bound to WeChat as "wx-<id>" holding `balance` fen (explained by the first-game gift and
    // counted videos).
    std::int64_t Player(std::int64_t balance) {
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        const std::int64_t id = login["playerid"].get<std::int64_t>();
        EXPECT_EQ(Call(testsupport::BindRequest(id, OpenId(id)))["ec"], 0);
        for (int i = 0; i < 5; ++i) Video(id);
        EXPECT_EQ(Upload(id, {{"totalcash", balance}})["ec"], 0);
        EXPECT_EQ(Value(id, "totalcash"), balance);
        return id;
    }

    static std::string OpenId(std::int64_t id) { return "wx-" + std::to_string(id); }

    Json Video(std::int64_t id) {
        return Call({{"action", "updatePlayerData"}, {"playerid", id}, {"event", "videonum"}});
    }
    Json Upload(std::int64_t id, const Json& values) {
        return Call({{"action", "updatePlayerData"}, {"playerid", id}, {"info", json::Write(values)}});
    }
    Json Value(std::int64_t id, const std::string& key) {
        Json answer =
            Call({{"action", "getPlayerData"}, {"playerid", id}, {"info", json::Write(Json::array({key}))}});
        EXPECT_EQ(answer["ec"], 0);
        return answer["data"][key];
    }

    Json Withdraw(std::int64_t id, std::int64_t degree) {
        return Call({{"action", "withdraw"},
                     {"playerid", id},
                     {"type", "cash"},
                     {"openid", OpenId(id)},
                     {"packagename", "com.example.honeycomb"},
                     {"degree", degree}});
    }

    // The player's withdrawal records, newest first: orderid -> status.
    std::vector<std::pair<std::int64_t, int>> Records(std::int64_t id) {
        Json answer = Call({{"action", "withdrawRecord"}, {"playerid", id}});
        EXPECT_EQ(answer["ec"], 0);
        std::vector<std::pair<std::int64_t, int>> result;
        for (const Json& r : answer["data"])
            result.emplace_back(r["orderid"].get<std::int64_t>(), r["status"]);
        return result;
    }

    // Waits (real time, bounded) until every record of the player has left review and payment.
    bool WaitSettled(std::int64_t id) {
        for (int i = 0; i < 1000; ++i) {
            bool settled = true;
            for (const auto& [order, status] : Records(id)) settled = settled && (status == 4 || status == 5);
            if (settled) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The provider's ledger rows for an order key: how often it paid (1) or refused (0) it.
    // The ledger's decisions of the order whose key begins "<kind>-<order id>-".
    std::vector<int> Ledger(const std::string& key) {
        std::vector<int> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(_store->ledgerPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT paid FROM payments WHERE order_key LIKE ?1 || '-%'", -1, &s,
                               nullptr);
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW) rows.push_back(sqlite3_column_int(s, 0));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return rows;
    }

    size_t Warnings() {
        std::lock_guard lock(_warningsMutex);
        return _warnings.size();
    }

    ManualClock _clock{kStartMs};
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameService> _service;
    SessionBook _sessionBook;
    std::mutex _warningsMutex;
    std::vector<std::string> _warnings;
};

// Tests of the SQLite file itself (its old forms, read and written directly).
class PayoutTestSqlite : public PayoutTest {};

TEST_P(PayoutTest, AWithdrawalGoesFromReviewThroughPayingToPaid) {
    ServerConfig config = PipelineConfig();
    config.payoutDelayMs = 300;  // long enough to see the order paying
    Open(config);
    const std::int64_t id = Player(300);
    Json answer = Withdraw(id, 1);
    ASSERT_EQ(answer["ec"], 0);
    ASSERT_EQ(answer["status"], 0);
    EXPECT_EQ(answer["totalcash"], 270);
    const std::int64_t order = std::stoll(answer["orderid"].get<std::string>());

    // Every status the record shows, in the order seen.
    std::vector<int> seen;
    for (int i = 0; i < 1000 && (seen.empty() || seen.back() != 4); ++i) {
        auto records = Records(id);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].first, order);
        if (seen.empty() || seen.back() != records[0].second) seen.push_back(records[0].second);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Review may pass before the first look; paying and paid are always seen, nothing else.
    EXPECT_TRUE(seen == std::vector<int>({0, 3, 4}) || seen == std::vector<int>({3, 4}))
        << testing::PrintToString(seen);
    EXPECT_EQ(Ledger("cash-" + std::to_string(order)), std::vector<int>{1});
    EXPECT_EQ(Value(id, "totalcash"), 270);
    EXPECT_EQ(Value(id, "totalpay"), 30);
    EXPECT_EQ(Value(id, "withdrawalrecord"), Json({{"cash", {1, 0, 0}}}));
}

TEST_P(PayoutTest, AFailedPaymentReturnsTheAmountOnceAndFreesTheTier) {
    ServerConfig config = PipelineConfig();
    config.payoutFailureRate = 1;
    Open(config);
    const std::int64_t id = Player(300);
    const size_t warningsBefore = Warnings();
    Json answer = Withdraw(id, 2);
    ASSERT_EQ(answer["status"], 0);
    EXPECT_EQ(answer["totalcash"], 250);
    ASSERT_TRUE(WaitSettled(id));
    const std::int64_t order = std::stoll(answer["orderid"].get<std::string>());
    EXPECT_EQ(Records(id), (std::vector<std::pair<std::int64_t, int>>{{order, 5}}));
    EXPECT_EQ(Value(id, "totalcash"), 300);
    EXPECT_EQ(Value(id, "totalpay"), 0);
    EXPECT_EQ(Ledger("cash-" + std::to_string(order)), std::vector<int>{0});
    EXPECT_GT(Warnings(), warningsBefore);
    // A failed withdrawal does not use the tier: it is offered and can be asked for again.
    EXPECT_EQ(Value(id, "withdrawalrecord"), Json({{"cash", {0, 0, 0}}}));
    EXPECT_EQ(Withdraw(id, 2)["status"], 0);
    ASSERT_TRUE(WaitSettled(id));
    EXPECT_EQ(Records(id).size(), 2u);
    EXPECT_EQ(Value(id, "totalcash"), 300);

    // The refund reaches the withdrawn-total board too.
    Json board = Call({{"action", "rankGet"}, {"rankName", "totalPay"}, {"playerid", id}, {"info", "[]"}});
    EXPECT_EQ(board["mine"]["value"], 0);

    // Asking the service to settle a settled order again changes nothing.
    PayoutOrder again{PayoutOrder::Kind::Tier, order, OpenId(id), 50, {}};
    EXPECT_TRUE(_service->SettlePayout(again, false));
    EXPECT_TRUE(_service->SettlePayout(again, true));
    EXPECT_EQ(Value(id, "totalcash"), 300);
    EXPECT_EQ(Records(id).back().second, 5);
}

TEST_P(PayoutTest, BalancesReportedBeforeTheGameReadARefundKeepTheRefund) {
    ServerConfig config = PipelineConfig();
    config.payoutFailureRate = 1;
    Open(config);
    const std::int64_t id = Player(300);
    ASSERT_EQ(Withdraw(id, 2)["totalcash"], 250);
    ASSERT_TRUE(WaitSettled(id));  // refused: 300 again on the server, while the game still holds 250
    // Two envelopes of 7 fen credited on the stale 250 and reported without a read in between.
    EXPECT_EQ(Upload(id, {{"totalcash", 257}})["ec"], 0);
    EXPECT_EQ(Upload(id, {{"totalcash", 264}})["ec"], 0);
    EXPECT_EQ(Value(id, "totalcash"), 314);
    // Once the game has read its balance, its reports are taken as before, a lower one too.
    EXPECT_EQ(Upload(id, {{"totalcash", 321}})["ec"], 0);
    EXPECT_EQ(Value(id, "totalcash"), 321);
    EXPECT_EQ(Upload(id, {{"totalcash", 310}})["ec"], 0);
    EXPECT_EQ(Value(id, "totalcash"), 310);
    // A successful withdrawal's answer is a read too.
    ASSERT_EQ(Withdraw(id, 2)["totalcash"], 260);
    ASSERT_TRUE(WaitSettled(id));
    EXPECT_EQ(Upload(id, {{"totalcash", 260}})["ec"], 0);
    EXPECT_EQ(Value(id, "totalcash"), 310);
}

TEST_P(PayoutTest, TierCountAndDayBudgetCountEveryWithdrawalThatHasNotFailed) {
    // Tier 3: 40 fen, three per player, 80 fen a day for everyone.
    struct Case {
        double failureRate;
        int accepted;  // of four requests on one day
    };
    const Case cases[] = {{0.0, 2}, {1.0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failureRate);
        ServerConfig config = PipelineConfig();
        config.payoutFailureRate = c.failureRate;
        Open(config);
        const std::int64_t a = Player(400), b = Player(400);
        int accepted = 0;
        for (std::int64_t id : {a, b, a, b}) {
            Json answer = Withdraw(id, 3);
            if (answer["status"] == 0) ++accepted;
            // Waits for the worker, so that a failed one has been failed before the next request.
            ASSERT_TRUE(WaitSettled(id));
        }
        EXPECT_EQ(accepted, c.accepted);
        if (c.failureRate == 0) {
            EXPECT_EQ(Withdraw(a, 3)["status"], -6);  // the day's budget is used
            _clock.Advance(kDayMs);
            EXPECT_EQ(Withdraw(a, 3)["status"], 0);
            EXPECT_EQ(Withdraw(a, 3)["status"], 0);
            EXPECT_EQ(Withdraw(a, 3)["status"], -1);  // three to this player, paid or paying
            ASSERT_TRUE(WaitSettled(a));
        } else {
            EXPECT_EQ(Value(a, "totalcash"), 400);
            EXPECT_EQ(Value(b, "totalcash"), 400);
        }
        _service.reset();
        TearDown();
    }
}

TEST_P(PayoutTest, FirstWithdrawalsWaitOutTheHoldLaterOnesDoNot) {
    ServerConfig config = PipelineConfig();
    config.firstWithdrawalHoldSeconds = 3600;
    Open(config);
    const std::int64_t id = Player(300);
    const std::int64_t first = std::stoll(Withdraw(id, 1)["orderid"].get<std::string>());
    const std::int64_t second = std::stoll(Withdraw(id, 2)["orderid"].get<std::string>());
    // Both wait: nothing has been paid to this player yet.
    _clock.Advance(3599 * kSecondMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Records(id), (std::vector<std::pair<std::int64_t, int>>{{second, 0}, {first, 0}}));
    EXPECT_EQ(Value(id, "totalcash"), 220);  // the amounts are set aside while in review
    _clock.Advance(kSecondMs);
    ASSERT_TRUE(WaitSettled(id));
    EXPECT_EQ(Records(id), (std::vector<std::pair<std::int64_t, int>>{{second, 4}, {first, 4}}));
    // Once paid, the player's next withdrawal is paid without a hold (the clock stands still).
    const std::int64_t third = std::stoll(Withdraw(id, 3)["orderid"].get<std::string>());
    ASSERT_TRUE(WaitSettled(id));
    EXPECT_EQ(Records(id).front(), std::make_pair(third, 4));
    EXPECT_EQ(Value(id, "totalpay"), 120);
}

TEST_P(PayoutTestSqlite, PaymentsOfAnEarlierServerReadAsPaidAndAreNotPaidAgain) {
    Open(PipelineConfig());
    const std::int64_t id = Player(300);
    _service.reset();
    // What an earlier server left: paid records with status 1 and no due time, and one payment record
    // per weekly reward at most.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(_dbPath.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "UPDATE players SET totalcash = 250, totalpay = 50, weekly_paid = 0 WHERE id = " +
        std::to_string(id) +
        ";"
        "INSERT INTO withdrawals (player_id, degree, cash, status, day, insert_ms) VALUES (" +
        std::to_string(id) +
        ", 2, 50, 1, 0, 0);"
        "DROP TABLE week_withdrawals;"
        "CREATE TABLE week_withdrawals (orderid INTEGER PRIMARY KEY AUTOINCREMENT, reward_id INTEGER NOT "
        "NULL UNIQUE REFERENCES week_rewards(id), player_id INTEGER NOT NULL REFERENCES players(id), status "
        "INTEGER NOT NULL, insert_ms INTEGER NOT NULL);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    ServerConfig config = PipelineConfig();
    config.firstWithdrawalHoldSeconds = 3600;
    Open(config);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto records = Records(id);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second, 4);
    EXPECT_TRUE(Ledger("cash-" + std::to_string(records[0].first)).empty());
    EXPECT_EQ(Value(id, "withdrawalrecord"), Json({{"cash", {0, 1, 0}}}));
    EXPECT_EQ(Withdraw(id, 2)["status"], -1);
    // Paid before, so the next withdrawal does not wait out the hold.
    EXPECT_EQ(Withdraw(id, 1)["status"], 0);
    ASSERT_TRUE(WaitSettled(id));
    EXPECT_EQ(Records(id).front().second, 4);
    EXPECT_EQ(Value(id, "totalcash"), 220);
    EXPECT_EQ(Call({{"action", "weekRankWithdrawRecord"}, {"playerid", id}})["ec"], 0);
}

TEST_P(PayoutTest, AScriptedFarmOfFreshAccountsIsPaidNothingWithinTheHold) {
    // The default rules: 15 s between counted videos, a day's hold on first withdrawals; tier 1 wants
    // three videos and pays 30 fen.
    ServerConfig config = ServerConfig::Defaults();
    config.payoutDelayMs = 0;
    Open(config);
    std::vector<std::int64_t> farm;
    for (int i = 0; i < 20; ++i) {
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        const std::int64_t id = login["playerid"].get<std::int64_t>();
        Call(testsupport::BindRequest(id, OpenId(id)));
        for (int v = 0; v < 3; ++v) Video(id);  // forged events, all at once
        Upload(id, {{"totalcash", 300}});
        EXPECT_EQ(Withdraw(id, 1)["status"], -3) << "only one video counted";
        farm.push_back(id);
    }
    // Two videos' time later the withdrawals are taken, and wait in review.
    for (int step = 0; step < 2; ++step) {
        _clock.Advance(15 * kSecondMs);
        for (std::int64_t id : farm) Video(id);
    }
    for (std::int64_t id : farm) EXPECT_EQ(Withdraw(id, 1)["status"], 0);
    _clock.Advance(kDayMs - 31 * kSecondMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (std::int64_t id : farm) {
        auto records = Records(id);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].second, 0);
        EXPECT_TRUE(Ledger("cash-" + std::to_string(records[0].first)).empty());
    }
}

TEST_P(PayoutTest, VideoEventsSoonerThanTheIntervalAreNotCounted) {
    ServerConfig config = PipelineConfig();
    config.videoMinIntervalSeconds = 15;
    config.maxRedEnvelope = 100;
    Open(config);
    Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
    const std::int64_t id = login["playerid"].get<std::int64_t>();
    struct Step {
        std::int64_t afterMs;  // since the previous event
        int counted;           // videos counted after it
    };
    const Step steps[] = {
        {0, 1},      {1, 1},      {13'998, 1}, {1'000, 1},  // 14.999 s after the first: not yet
        {1, 2},      {14'999, 2}, {1, 3},                   // exactly 15 s after a counted one
        {60'000, 4}, {0, 4},
    };
    for (const Step& step : steps) {
        _clock.Advance(step.afterMs);
        EXPECT_EQ(Video(id)["ec"], 0);
        EXPECT_EQ(Value(id, "videonum"), step.counted) << "after " << step.afterMs << " ms";
    }
    // A burst from many threads at one moment counts once.
    _clock.Advance(15 * kSecondMs);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) Video(id);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Value(id, "videonum"), 5);
    // The balance may rise only as far as the counted videos explain.
    EXPECT_EQ(Upload(id, {{"totalcash", 100'000}})["ec"], 0);
    EXPECT_EQ(Value(id, "totalcash"), 5 * 100 + 200);
}

TEST(PaymentProviderTest, AKnownKeyPaysOnlyTheSamePayeeAndAmount) {
    SimulatedPaymentProvider provider(":memory:", 0, 0.0);
    ASSERT_TRUE(provider.ok());
    ASSERT_EQ(provider.Pay({"cash-2-aa", "wx-first", 30}), PaymentResult::Paid);
    struct Case {
        const char* what;
        PaymentOrder order;
        PaymentResult result;
    };
    const Case cases[] = {
        {"asked again", {"cash-2-aa", "wx-first", 30}, PaymentResult::Paid},
        {"another payee", {"cash-2-aa", "wx-second", 30}, PaymentResult::Mismatch},
        {"another amount", {"cash-2-aa", "wx-first", 3'000}, PaymentResult::Mismatch},
        {"the same id under another key", {"cash-2-bb", "wx-second", 30}, PaymentResult::Paid},
    };
    for (const Case& c : cases) EXPECT_EQ(provider.Pay(c.order), c.result) << c.what;
    // Refused keys are not written: the first payee's key still pays only the first payee.
    EXPECT_EQ(provider.Pay({"cash-2-aa", "wx-first", 30}), PaymentResult::Paid);
}

INSTANTIATE_TEST_SUITE_P(Stores, PayoutTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);
INSTANTIATE_TEST_SUITE_P(Sqlite, PayoutTestSqlite, testing::Values(std::string("sqlite")),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
