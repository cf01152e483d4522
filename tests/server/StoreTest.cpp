// The store's contract, the same cases over every store: money leaves only with a balance, a tier's
// count and day budget hold, a reward is paid once, a paying order settles once and a failure refunds
// once, a week settles once. Then PostgreSQL alone: several instances racing for the same money, payout
// claims with their lease, a dropped connection, an address with a password.
#include "server/store/OpenStore.h"
#include "server/store/PostgresStore.h"
#include "support/PostgresTestSchema.h"
#include "support/TestStores.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace server {
namespace {

using Lock = StoreConnection::Lock;

// The store calls take the time as an argument, so the cases use fixed offsets from this value and
// need no clock.
constexpr std::int64_t kNowMs = 1'772'589'600'000;
// The week NewPlayer() files weekly bests under. Cases that settle it pass kWeek + 1 as the week
// now running.
constexpr std::int64_t kWeek = 2930;
// For AddVideo() where only the time between two videos should decide: no count reaches this
// bound.
constexpr std::int64_t kNoCountBound = std::numeric_limits<std::int64_t>::max();
constexpr OrderStatus kReview = OrderStatus::kInReview, kPaying = OrderStatus::kPaying,
                      kPaid = OrderStatus::kPaid, kFailed = OrderStatus::kFailed;

/// A store of one kind, on an empty database of its own.
struct OpenedStore {
    // Declared before the store so that it is destroyed after it, when the store has let go of its
    // connections. Null for SQLite.
    std::unique_ptr<testsupport::PostgresSchema> schema;
    std::unique_ptr<Store> store;
};

// A short lease lets a case reach its end with small time offsets.
OpenedStore OpenPostgres(std::int64_t leaseMs = 60'000) {
    OpenedStore opened;
    opened.schema = std::make_unique<testsupport::PostgresSchema>();
    // With no database address there is nothing to open. The caller gets an empty store and has to
    // check for it.
    if (opened.schema->url().empty()) return opened;
    PostgresStore::Options options;
    options.url = opened.schema->url();
    options.paymentLedgerPath = ":memory:";
    options.payoutLeaseMs = leaseMs;
    opened.store = std::make_unique<PostgresStore>(options);
    return opened;
}

/// Runs `work` as one request of its own group: committed, or undone and rolled back when it throws.
template <typename Work>
void InTransaction(StoreConnection& c, Work&& work) {
    // Begin, Mark, the work, Release, Commit is the full order of a request. An exception undoes
    // the request, ends the transaction and goes on to the caller, so cases can expect a
    // StoreConflict or StoreError from here. A failed ASSERT inside `work` throws nothing: it only
    // returns from the lambda, and what was done up to then is committed.
    c.Begin();
    c.Mark();
    try {
        work();
    } catch (...) {
        c.Undo();
        c.Rollback();
        throw;
    }
    c.Release();
    // Commit() reports failure by its result. It becomes an exception here so that no case goes on
    // as if its data were stored.
    if (!c.Commit()) throw StoreError("the commit failed");
}

/// Runs `work` until it does not lose a race (as the service runs a request again after a conflict:
/// after a busy lock, in the same transaction once it has waited for the lock).
template <typename Work>
int WithRetries(StoreConnection& c, Work&& work) {
    // Counts the runs of `work` across both kinds of retry and returns the count, so 1 means that
    // it went through at once. The work may run several times, so anything it changes outside the
    // store has to come after its last store call.
    for (int attempt = 1;; ++attempt) {
        c.Begin();
        try {
            // The inner loop repeats the request within the same transaction. Only a conflict
            // leaves it for a new one.
            for (;;) {
                c.Mark();
                try {
                    work();
                    c.Release();
                    break;
                } catch (const StoreBusy&) {
                    // The request's own changes are taken back before waiting. The transaction
                    // itself stays open, so the next run starts from a new mark inside it.
                    c.Undo();
                    // Gives up after 50 attempts, so a lock that is not released fails the test
                    // rather than hanging it.
                    if (++attempt > 50) throw;
                    c.AwaitBusy();
                } catch (...) {
                    c.Undo();
                    throw;
                }
            }
        } catch (const StoreConflict&) {
            // After a conflict the whole transaction is given up. `continue` goes through the
            // loop's ++attempt and begins a fresh one.
            c.Rollback();
            if (attempt > 50) throw;
            continue;
        } catch (...) {
            c.Rollback();
            throw;
        }
        if (!c.Commit()) throw StoreError("the commit failed");
        return attempt;
    }
}

/// A bound player with a balance.
std::int64_t NewPlayer(StoreConnection& c, std::int64_t cash, const std::string& openId = {},
                       std::optional<std::int64_t> weeklyBest = std::nullopt) {
    std::int64_t id = 0;
    InTransaction(c, [&] {
        id = c.InsertPlayer(kNowMs, 1, "test");
        // The row is read back under a lock and then written whole, so the fields this helper does
        // not set keep the values the insert gave them.
        PlayerRow p = *c.LoadPlayer(id, Lock::kForUpdate);
        p.totalCash = cash;
        if (weeklyBest) {
            // A weekly best counts for one week only, so the score and its week are set together.
            p.weeklyBest = *weeklyBest;
            p.weeklyWeek = kWeek;
        }
        c.UpdateValues(p);
        // Without an open id the player stays unbound, and a settled week does not rank it.
        if (!openId.empty()) {
            ASSERT_TRUE(c.InsertBinding(openId, id));
        }
    });
    return id;
}

/// The tier withdrawal the cash actions make: checked and recorded with the player's row held. The
/// order id, or 0 when refused.
std::int64_t Withdraw(StoreConnection& c, std::int64_t playerId, std::int64_t degree, std::int64_t cash,
                      std::int64_t countLimit, std::int64_t dayBudget, std::int64_t day = 20'000) {
    // Called for its lock, not for its result. Two withdrawals of one player have to pass here one
    // after the other. Without that, both could count 2 orders under a limit of 3 and both record
    // one. The caller must have a transaction open, since the lock lasts as long as that does.
    c.LoadPlayer(playerId, Lock::kForUpdate);
    if (c.CountTierWithdrawals(playerId, degree) >= countLimit) return 0;
    // The budget is shared by different players, whose row locks do not exclude each other, so the
    // tier's day has a lock of its own. With 50 spent of 80, another 50 makes 100 and is refused.
    // A budget of 0 means no bound, and then the day is not locked.
    if (dayBudget > 0 && c.LockTierDay(degree, day) + cash > dayBudget) return 0;
    // The last check and the first write. A refusal up to here has changed nothing, and the order
    // below is recorded in the same transaction as the payment.
    if (!c.PayOut(playerId, cash)) return 0;
    return c.InsertWithdrawal({playerId, degree, cash, kReview, day, kNowMs, kNowMs});
}

// The parameter names the store. Each test has an empty database and one connection to it, c(),
// and the cases may not depend on which store is behind it.
class StoreContractTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            static std::atomic<int> counter{0};
            _sqlitePath = (std::filesystem::temp_directory_path() /
                           ("honeycomb-store-test-" + std::to_string(getpid()) + "-" +
                            std::to_string(counter++) + ".db"))
                              .string();
            std::string error;
            // OpenStore() reports through `error` and the store's own error(). The two checks
            // below look at the store.
            _opened.store = OpenStore("sqlite", {_sqlitePath, false, ":memory:", {}}, error);
        } else {
            _opened = OpenPostgres();
        }
        ASSERT_TRUE(_opened.store) << "no store";
        ASSERT_EQ(_opened.store->error(), "");
        _c = _opened.store->Connect();
        ASSERT_TRUE(_c) << _opened.store->error();
    }

    void TearDown() override {
        // The connection belongs to the store and has to go first.
        _c.reset();
        _opened.store.reset();
        // Only the SQLite case sets a path. A PostgreSQL schema is held by _opened and goes with
        // it.
        if (_sqlitePath.empty()) return;
        // "-wal" and "-shm" are the files SQLite keeps beside a database in write-ahead mode.
        // Removing one that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(_sqlitePath + suffix);
    }

    StoreConnection& c() { return *_c; }

    std::string _sqlitePath;
    OpenedStore _opened;
    std::unique_ptr<StoreConnection> _c;
};

TEST_P(StoreContractTest, MoneyLeavesOnlyWithTheBalanceAndEachChangeRaisesTheRevision) {
    const std::int64_t id = NewPlayer(c(), 100);
    struct Step {
        std::int64_t cash;
        bool paid;
        std::int64_t balanceAfter, withdrawnAfter;
    };
    // From 100: 60 leaves 40, 50 is refused, 40 takes the balance to exactly 0, and then not even
    // 1 can leave. Balance and withdrawn amount add up to 100 after each step.
    const Step steps[] = {{60, true, 40, 60}, {50, false, 40, 60}, {40, true, 0, 100}, {1, false, 0, 100}};
    // Read rather than assumed, because NewPlayer() has already changed the row.
    std::int64_t revision = c().LoadPlayer(id, Lock::kNone)->revision;
    for (const Step& step : steps) {
        bool paid = false;
        InTransaction(c(), [&] { paid = c().PayOut(id, step.cash); });
        EXPECT_EQ(paid, step.paid) << step.cash;
        PlayerRow p = *c().LoadPlayer(id, Lock::kNone);
        EXPECT_EQ(p.totalCash, step.balanceAfter) << step.cash;
        EXPECT_EQ(p.totalPay, step.withdrawnAfter) << step.cash;
        // A refused payment must not raise the revision, since nothing in the row has changed.
        EXPECT_EQ(p.revision, revision + (step.paid ? 1 : 0)) << step.cash;
        revision = p.revision;
    }
    // An unknown player gives the same plain refusal as a short balance, not an exception.
    EXPECT_FALSE(c().PayOut(id + 1000, 1)) << "no such player";
}

TEST_P(StoreContractTest, TierCountAndDayBudgetCountEveryWithdrawalThatHasNotFailed) {
    const std::int64_t a = NewPlayer(c(), 1000, "a"), b = NewPlayer(c(), 1000, "b");
    std::vector<std::int64_t> orders;
    InTransaction(c(), [&] {
        orders.push_back(Withdraw(c(), a, 1, 30, 2, 0));
        orders.push_back(Withdraw(c(), a, 1, 30, 2, 0));
        orders.push_back(Withdraw(c(), a, 1, 30, 2, 0));  // over the tier's count
        orders.push_back(Withdraw(c(), b, 1, 30, 2, 0));
        // Tier 2 has a day budget of 80. This takes 50 of it, so the next 50 on day 20,000 does
        // not fit, though it comes from another player. Day 20,001 starts again from nothing.
        orders.push_back(Withdraw(c(), b, 2, 50, 5, 80, 20'000));
        orders.push_back(Withdraw(c(), a, 2, 50, 5, 80, 20'000));  // over the day's budget
        orders.push_back(Withdraw(c(), a, 2, 50, 5, 80, 20'001));  // the next day's budget
    });
    // Seven requests, two refused, five orders.
    EXPECT_EQ(std::count(orders.begin(), orders.end(), 0), 2);
    EXPECT_EQ(orders[2], 0);
    EXPECT_EQ(orders[5], 0);
    EXPECT_EQ(c().CountTierWithdrawals(a, 1), 2);
    EXPECT_EQ(c().CountTierWithdrawals(b, 1), 1);
    // Each tier appears once, although player a has two orders in tier 1.
    EXPECT_EQ(c().TiersTaken(a), (std::vector<std::int64_t>{1, 2}));

    // A failed payment frees its place in the count and the budget, and its amount returns once.
    std::vector<PayoutOrder> claimed;
    // Only an order that has been claimed can be settled, so the claim comes first.
    InTransaction(c(), [&] { claimed = c().ClaimPayouts(kNowMs, 32); });
    ASSERT_EQ(claimed.size(), 5u);
    for (const PayoutOrder& order : claimed) {
        // Fails b's 50 in tier 2 and a's first 30 in tier 1. The other three orders stay in
        // payment and go on counting.
        if (order.orderId != orders[4] && order.orderId != orders[0]) continue;
        InTransaction(c(), [&] { ASSERT_TRUE(c().SettlePayout(order, false, kNowMs + 1)); });
    }
    std::int64_t budget = 0;
    InTransaction(c(), [&] { budget = c().LockTierDay(2, 20'000); });
    // b's 50 was all that day 20,000 held, so its failure empties the day.
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(c().CountTierWithdrawals(a, 1), 1);
    // a paid 30 + 30 + 50 and got the first 30 back: 920 is left.
    EXPECT_EQ(c().LoadPlayer(a, Lock::kNone)->totalCash, 1000 - 30 - 50);
    // The returned amount is also noted on the player's row, apart from the balance.
    EXPECT_EQ(c().LoadPlayer(a, Lock::kNone)->refundUnseen, 30);
    // b paid 30 + 50 and got the 50 back: 970 is left.
    EXPECT_EQ(c().LoadPlayer(b, Lock::kNone)->totalCash, 1000 - 30);

    const std::vector<WithdrawalRecord> records = c().WithdrawalRecords(a, 200);
    // Refused requests leave no record. The failed order stays in the list, as the oldest of the
    // three.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_GT(records[0].orderId, records[1].orderId) << "newest first";
    EXPECT_EQ(records[2].status, kFailed);
    EXPECT_EQ(c().WithdrawalRecords(a, 1).size(), 1u);
}

TEST_P(StoreContractTest, AWeekSettlesOnceWithEqualBestsByLowerId) {
    // Created in this order, so `first` has a lower id than `third`, and that decides between
    // their equal scores of 500.
    const std::int64_t first = NewPlayer(c(), 0, "first", 500), second = NewPlayer(c(), 0, "second", 900),
                       third = NewPlayer(c(), 0, "third", 500);
    NewPlayer(c(), 0, "", 1000);  // not bound: not ranked
    // The argument is the week now running. Weeks before it that hold scores and are not settled
    // are listed.
    EXPECT_EQ(c().UnsettledWeeks(kWeek + 1), (std::vector<std::int64_t>{kWeek}));
    EXPECT_TRUE(c().UnsettledWeeks(kWeek).empty()) << "the week running is not settled";
    // First place, last place, amount: place 1 gets 300, and places 2 and 3 get 100 each.
    const std::vector<RewardBracket> brackets = {{1, 1, 300}, {2, 3, 100}};
    InTransaction(c(), [&] {
        // Taken before asking whether the week is settled, so that the answer still holds when the
        // settling starts.
        c().LockSettlement();
        ASSERT_FALSE(c().IsSettled(kWeek));
        c().SettleWeek(kWeek, "weeklyBestScore", "2026-03-02", kNowMs + 1000, brackets, kNowMs);
    });
    EXPECT_TRUE(c().IsSettled(kWeek));
    EXPECT_TRUE(c().UnsettledWeeks(kWeek + 1).empty());
    // A second settling has to fail as a whole. If it went through, each player would have two
    // rewards, and the count of 1 below would catch it.
    EXPECT_THROW(
        InTransaction(
            c(),
            [&] { c().SettleWeek(kWeek, "weeklyBestScore", "2026-03-02", kNowMs + 1000, brackets, kNowMs); }),
        StoreError);

    // 900 comes first, and the two 500s follow by id. The unbound player's 1000 would have been
    // first had it been ranked.
    const std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> expected = {
        {second, {1, 300}}, {first, {2, 100}}, {third, {3, 100}}};
    for (const auto& [player, placeAndCash] : expected) {
        EXPECT_EQ(c().LoadPlayer(player, Lock::kNone)->historyIndex, placeAndCash.first) << player;
        // Listed at kNowMs, before the rewards run out at kNowMs + 1000, so they can still be
        // claimed.
        const std::vector<RewardListing> rewards = c().ListRewards(player, kNowMs, 0, 20);
        ASSERT_EQ(rewards.size(), 1u) << player;
        EXPECT_EQ(rewards[0].rankIndex, placeAndCash.first);
        EXPECT_EQ(rewards[0].cash, placeAndCash.second);
        EXPECT_TRUE(rewards[0].claimable);
    }
}

TEST_P(StoreContractTest, AWeeklyRewardIsPaidOnceAndReopensWhenItsPaymentFails) {
    const std::int64_t id = NewPlayer(c(), 0, "winner", 700);
    InTransaction(c(), [&] {
        c().SettleWeek(kWeek, "weeklyBestScore", "2026-03-02", kNowMs + 1000, {{1, 1, 300}}, kNowMs);
    });
    std::int64_t rewardId = 0;
    // One claim as a request of its own: look the reward up, record the order, add the amount to
    // the player's total. It returns the new order's id, or 0 when the reward is taken.
    auto claim = [&] {
        std::int64_t order = 0;
        InTransaction(c(), [&] {
            std::optional<RewardClaim> reward = c().FindReward(id, "weeklyBestScore", "2026-03-02");
            ASSERT_TRUE(reward);
            EXPECT_EQ(reward->rankIndex, 1);
            EXPECT_EQ(reward->validUntilMs, kNowMs + 1000);
            rewardId = reward->rewardId;
            // Leaves only the inner lambda. The transaction still commits, with nothing written.
            if (reward->taken) return;
            order = c().InsertWeekWithdrawal(reward->rewardId, id, kReview, kNowMs);
            c().PayReward(id, reward->cash);
        });
        return order;
    };
    const std::int64_t order = claim();
    EXPECT_GT(order, 0);
    EXPECT_EQ(claim(), 0) << "taken";
    // Even a claim that skips the check cannot record a second payment.
    EXPECT_THROW(InTransaction(c(), [&] { c().InsertWeekWithdrawal(rewardId, id, kReview, kNowMs); }),
                 StoreConflict);
    // Three claims were tried and 300 was added once.
    EXPECT_EQ(c().LoadPlayer(id, Lock::kNone)->totalPay, 300);
    EXPECT_FALSE(c().ListRewards(id, kNowMs, 0, 20)[0].claimable);
    // The lookup goes by the exact date, so a day that is not the settled one finds nothing.
    EXPECT_FALSE(c().FindReward(id, "weeklyBestScore", "2026-03-01")) << "another week";

    std::vector<PayoutOrder> claimed;
    InTransaction(c(), [&] { claimed = c().ClaimPayouts(kNowMs, 32); });
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].kind, PayoutOrder::Kind::Weekly);
    EXPECT_EQ(claimed[0].cash, 300);
    // The claimed order brings the open id along, which was not part of the withdrawal written
    // above.
    EXPECT_EQ(claimed[0].openId, "winner");
    InTransaction(c(), [&] { ASSERT_TRUE(c().SettlePayout(claimed[0], false, kNowMs + 1)); });
    const PlayerRow p = *c().LoadPlayer(id, Lock::kNone);
    // The failure takes the 300 out of both totals again, as if the claim had not been made.
    EXPECT_EQ(p.totalPay, 0);
    EXPECT_EQ(p.weeklyPaid, 0);
    // The reward gets a new order rather than the old one revived, so the id is higher.
    EXPECT_GT(claim(), order) << "a failed payment reopens its reward";
    // The failed order and the new one are both kept in the history.
    EXPECT_EQ(c().WeekWithdrawalRecords(id, 200).size(), 2u);
}

TEST_P(StoreContractTest, APayingOrderSettlesOnceAndAFailureRefundsOnce) {
    // Each outcome has a player of its own. The first pass leaves its order settled, so the claim
    // in the second pass finds just one order.
    for (const bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "paid" : "failed");
        const std::int64_t id = NewPlayer(c(), 100, paid ? "p" : "f");
        std::int64_t order = 0;
        InTransaction(c(), [&] { order = Withdraw(c(), id, 1, 30, 5, 0); });
        std::vector<PayoutOrder> claimed;
        InTransaction(c(), [&] { claimed = c().ClaimPayouts(kNowMs, 32); });
        ASSERT_EQ(claimed.size(), 1u);
        EXPECT_EQ(claimed[0].orderId, order);
        // The same answer is given three times. Only the first one returns a settled payout, and
        // the others must change nothing.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::optional<SettledPayout> settled;
            InTransaction(c(), [&] { settled = c().SettlePayout(claimed[0], paid, kNowMs + 1); });
            EXPECT_EQ(settled.has_value(), attempt == 0) << attempt;
            if (settled) {
                EXPECT_EQ(settled->playerId, id);
                EXPECT_EQ(settled->cash, 30);
            }
        }
        const PlayerRow p = *c().LoadPlayer(id, Lock::kNone);
        // On failure 100 - 30 + 30 is 100 again. A refund repeated by the later attempts would
        // show as 130 or 160.
        EXPECT_EQ(p.totalCash, paid ? 70 : 100);
        EXPECT_EQ(p.totalPay, paid ? 30 : 0);
        // A failed payment does not make the player one who has been paid.
        EXPECT_EQ(c().EverPaid(id), paid);
        EXPECT_EQ(c().WithdrawalRecords(id, 10)[0].status, paid ? kPaid : kFailed);
    }
    // An order never claimed (still in review) does not settle either.
    const std::int64_t id = NewPlayer(c(), 100, "r");
    std::int64_t order = 0;
    InTransaction(c(), [&] {
        order = c().InsertWithdrawal({id, 1, 30, kReview, 20'000, kNowMs, kNowMs + 1'000'000});
    });
    std::optional<SettledPayout> settled;
    InTransaction(c(), [&] {
        // The order is put together by hand, since it was not claimed. The store has to go by the
        // status it holds and not by what the caller passes in.
        settled = c().SettlePayout({PayoutOrder::Kind::Tier, order, "r", 30, {}}, false, kNowMs);
    });
    EXPECT_FALSE(settled);
    EXPECT_EQ(c().WithdrawalRecords(id, 10)[0].status, kReview);
}

TEST_P(StoreContractTest, AnUndoneRequestLeavesTheOthersOfItsGroup) {
    const std::int64_t id = NewPlayer(c(), 100);
    // One transaction holding several requests, each between a Mark() and its Release() or Undo().
    // Undoing one must leave the others as they are.
    c().Begin();
    c().Mark();
    ASSERT_TRUE(c().PayOut(id, 10));
    c().Release();
    c().Mark();
    ASSERT_TRUE(c().PayOut(id, 20));
    // Takes back the 20 only. The 10 released before it stays, which is why the balance is 90 at
    // the end.
    c().Undo();
    c().Mark();
    // A failing statement (a reward that does not exist) inside a request that is then undone.
    EXPECT_THROW(c().InsertWeekWithdrawal(987654, id, kReview, kNowMs), StoreError);
    // PostgreSQL refuses further statements in a transaction after one has failed, until it goes
    // back to a savepoint. Without this Undo() the videos below could not be recorded.
    c().Undo();
    c().Mark();
    // The last two arguments are the least time between videos and the bound on the count. The
    // first video is taken, 999 ms later is too soon for a gap of 1000, and at +5000 a bound of 1
    // is already reached while a bound of 2 lets the second one in.
    EXPECT_TRUE(c().AddVideo(id, kNowMs, 1000, kNoCountBound));
    EXPECT_FALSE(c().AddVideo(id, kNowMs + 999, 1000, kNoCountBound)) << "too soon";
    EXPECT_FALSE(c().AddVideo(id, kNowMs + 5000, 1000, 1)) << "the count holds the first already";
    EXPECT_TRUE(c().AddVideo(id, kNowMs + 5000, 1000, 2));
    c().Release();
    ASSERT_TRUE(c().Commit());
    const PlayerRow p = *c().LoadPlayer(id, Lock::kNone);
    EXPECT_EQ(p.totalCash, 90);
    EXPECT_EQ(p.videoNum, 2);

    c().Begin();
    ASSERT_TRUE(c().PayOut(id, 90));
    // A rollback also drops changes made outside any mark.
    c().Rollback();
    EXPECT_EQ(c().LoadPlayer(id, Lock::kNone)->totalCash, 90);
}

TEST_P(StoreContractTest, EveryOrderHasAKeyOfItsOwnAndOrdersFromBeforeKeysKeepTheirOldOne) {
    const std::int64_t a = NewPlayer(c(), 1000, "a");
    std::vector<std::int64_t> orders;
    InTransaction(c(), [&] {
        for (int i = 0; i < 3; ++i) orders.push_back(Withdraw(c(), a, 1, 30, 5, 0));
    });
    // Two orders as an older server wrote them, one in review, one asked of the provider already: both
    // keep the key they were, or may have been, asked under.
    const std::string table = _opened.schema ? _opened.schema->name() + ".withdrawals" : "withdrawals";
    // A null order_nonce stands for an order from before keys. The CASE puts one of the two orders
    // back in review and the other into payment, and orders[0] is left as the store wrote it.
    const std::string oldRows = "UPDATE " + table + " SET order_nonce = NULL, status = CASE orderid WHEN " +
                                std::to_string(orders[1]) + " THEN 0 ELSE 3 END WHERE orderid IN (" +
                                std::to_string(orders[1]) + ", " + std::to_string(orders[2]) + ")";
    if (_opened.schema) {
        ASSERT_TRUE(_opened.schema->Exec(oldRows));
    } else {
        // The store is closed before its file is changed through a second SQLite handle, so no
        // open connection works on the old rows.
        _c.reset();
        _opened.store.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(_sqlitePath.c_str(), &db), SQLITE_OK);
        // Not fatal, so that the handle below is still closed when the statement fails.
        EXPECT_EQ(sqlite3_exec(db, oldRows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Opening the store again brings the old rows up to date.
    _c.reset();
    if (_opened.schema) {
        PostgresStore::Options options;
        options.url = _opened.schema->url();
        options.paymentLedgerPath = ":memory:";
        _opened.store = std::make_unique<PostgresStore>(options);
    } else {
        std::string error;
        _opened.store = OpenStore("sqlite", {_sqlitePath, false, ":memory:", {}}, error);
    }
    ASSERT_EQ(_opened.store->error(), "");
    _c = _opened.store->Connect();
    ASSERT_TRUE(_c);

    std::vector<PayoutOrder> claimed;
    InTransaction(c(), [&] { claimed = c().ClaimPayouts(kNowMs, 32); });
    // The order already in payment is handed out too, along with the two in review.
    ASSERT_EQ(claimed.size(), 3u);
    std::map<std::int64_t, PayoutOrder> byId;
    // The order in which claims come back is not relied on, so they are looked up by id.
    for (const PayoutOrder& order : claimed) byId[order.orderId] = order;
    const PayoutOrder& fresh = byId.at(orders[0]);
    EXPECT_EQ(fresh.nonce.size(), 32u);
    // rfind with position 0 tests for a prefix: the key is "cash-", the order id, another dash and
    // then more.
    EXPECT_EQ(fresh.Key().rfind("cash-" + std::to_string(orders[0]) + "-", 0), 0u) << fresh.Key();
    // Without a nonce the key ends after the id. It has to be the same text as before, because a
    // provider that was already asked under it can only recognise the order by it.
    for (std::int64_t id : {orders[1], orders[2]}) EXPECT_EQ(byId.at(id).Key(), "cash-" + std::to_string(id));
    // Each new order draws a nonce of its own.
    std::int64_t next = 0;
    InTransaction(c(), [&] { next = Withdraw(c(), a, 1, 30, 5, 0); });
    InTransaction(c(), [&] { claimed = c().ClaimPayouts(kNowMs, 32); });
    // Earlier orders that were not settled may be claimed again with the new one, so it is
    // searched for by id.
    auto found = std::find_if(claimed.begin(), claimed.end(),
                              [&](const PayoutOrder& order) { return order.orderId == next; });
    ASSERT_NE(found, claimed.end());
    EXPECT_EQ(found->nonce.size(), 32u);
    EXPECT_NE(found->nonce, fresh.nonce);
}

TEST_P(StoreContractTest, NewAccountsAreCountedPerAddressOverAnHourAndADay) {
    // Hours are plain running numbers to the store. The steps only need their distances from this
    // one.
    constexpr std::int64_t kHour = 500'000;
    struct Step {
        const char* address;
        std::int64_t hour;
        NewAccountCounts counts;
    };
    // The day is a window of 24 hours that moves along. At kHour + 23 it still holds the first two
    // accounts, which makes 4. At kHour + 24 those two drop out and the new one comes in: 4 - 2 +
    // 1 = 3. Address b has counts of its own.
    const Step steps[] = {
        {"a", kHour, {1, 1}},       {"a", kHour, {2, 2}},      {"b", kHour, {1, 1}},
        {"a", kHour + 1, {1, 3}},   {"a", kHour + 23, {1, 4}}, {"a", kHour + 24, {1, 3}},  // kHour has gone
        {"a", kHour + 100, {1, 1}},
    };
    for (const Step& step : steps) {
        NewAccountCounts counts;
        // Counts the new account and returns the totals with it included, so the first call for an
        // address gives 1.
        InTransaction(c(), [&] { counts = c().CountNewAccount(step.address, step.hour); });
        EXPECT_EQ(counts.hour, step.counts.hour) << step.address << " " << step.hour;
        EXPECT_EQ(counts.day, step.counts.day) << step.address << " " << step.hour;
    }
    // A count in a request that is undone is not kept.
    c().Begin();
    c().Mark();
    c().CountNewAccount("b", kHour);
    c().Undo();
    ASSERT_TRUE(c().Commit());
    NewAccountCounts counts;
    InTransaction(c(), [&] { counts = c().CountNewAccount("b", kHour); });
    // b had one from the steps above, and this is the second. The undone one would have made it 3.
    EXPECT_EQ(counts.hour, 2);
}

TEST_P(StoreContractTest, TheBoardChangeLogKeepsAChangeUntilItsRevisionIsForgotten) {
    const std::int64_t a = NewPlayer(c(), 10, "a"), b = NewPlayer(c(), 20);
    // The player's current revision, which is also what a noted row is expected to report.
    const std::int64_t revision = c().LoadPlayer(a, Lock::kNone)->revision;
    InTransaction(c(), [&] {
        c().NoteBoardChange(a, revision);
        // Notes may arrive out of order, so the highest revision has to win. If this one replaced
        // it, the ForgetBoardChange() with revision - 1 below would remove a change that still
        // matters.
        c().NoteBoardChange(a, revision - 1);  // an older note does not lower it
        c().NoteBoardChange(b, 0);
    });
    // An undone request's note is not kept.
    c().Begin();
    c().Mark();
    // No player has this id. Only the undo keeps the note out of the log.
    c().NoteBoardChange(b + 1000, 1);
    c().Undo();
    ASSERT_TRUE(c().Commit());
    std::vector<BoardRow> rows = c().NotedBoardRows(10);
    // One row per player, although a was noted twice.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, a);
    EXPECT_EQ(rows[0].revision, revision);
    EXPECT_TRUE(rows[0].bound);
    EXPECT_EQ(rows[1].id, b);
    // The argument limits how many rows come back at once.
    EXPECT_EQ(c().NotedBoardRows(1).size(), 1u);

    InTransaction(c(), [&] {
        // Forgetting says "handled up to this revision". The note holds a higher one, so it stays,
        // while b, noted at 0 and forgotten at 0, goes.
        c().ForgetBoardChange(a, revision - 1);  // a later change stays
        c().ForgetBoardChange(b, 0);
    });
    rows = c().NotedBoardRows(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, a);
    InTransaction(c(), [&] { c().ForgetBoardChange(a, revision); });
    EXPECT_TRUE(c().NotedBoardRows(10).empty());
}

TEST_P(StoreContractTest, ASecretIsKeptOnceAndReadBackUnchanged) {
    std::string first, second;
    InTransaction(c(), [&] { first = c().KeepSecret("wechatProofKey", "one"); });
    // The second caller brings a value of its own and gets the first one back. Servers that share
    // a database therefore end up with the same secret, and a caller must use the returned value
    // and not the one it offered.
    InTransaction(c(), [&] { second = c().KeepSecret("wechatProofKey", "two"); });
    EXPECT_EQ(first, "one");
    EXPECT_EQ(second, "one");
    // Each name is kept separately.
    InTransaction(c(), [&] { second = c().KeepSecret("other", "two"); });
    EXPECT_EQ(second, "two");
}

TEST_P(StoreContractTest, AccountsSessionsAndScoresReadBackAsWritten) {
    const std::int64_t id = NewPlayer(c(), 5);
    InTransaction(c(), [&] {
        c().UpdateLogin(id, 7, "huawei", 3, 2, 20'001);
        PlayerRow p = *c().LoadPlayer(id, Lock::kForUpdate);
        // Text outside ASCII has to come back byte for byte.
        p.nickName = "小明";
        p.avatarUrl = "https://example.com/a.png";
        p.maxLevel = 12;
        p.bestScore = 4200;
        // UpdateValues() returns the new revision, one above that of the row passed in.
        EXPECT_EQ(c().UpdateValues(p), p.revision + 1);
        ASSERT_TRUE(c().InsertBinding("wx-1", id));
        c().SaveSession(id, "hash-1", kNowMs, kNowMs + 10);
        // A player has one session. The second save replaces the first, so only hash-2 and its end
        // time are found below.
        c().SaveSession(id, "hash-2", kNowMs, kNowMs + 20);
        // Claimed scores are kept apart from the player's row: 9000 here does not touch the best
        // score of 4200 written above. A score that is absent stays absent and does not become 0.
        c().SaveClaimedScores(id, {9000, std::nullopt, kWeek});
        c().InsertVerifiedGame("game-1", id, 4200, 80, kNowMs);
    });
    const PlayerRow p = *c().LoadPlayer(id, Lock::kNone);
    EXPECT_EQ(p.nickName, "小明");
    EXPECT_EQ(p.openId, "wx-1");
    EXPECT_EQ(p.loginDay, 3);
    EXPECT_EQ(p.continuousLoginDay, 2);
    EXPECT_EQ(p.lastLoginDay, 20'001);
    EXPECT_EQ(p.bestScore, 4200);
    EXPECT_FALSE(p.weeklyBest);
    EXPECT_EQ(c().FindBinding("wx-1"), id);
    EXPECT_FALSE(c().FindBinding("wx-2"));
    const std::int64_t other = NewPlayer(c(), 0);
    bool bound = true;
    // A taken open id is an ordinary answer, given as false. A game recorded twice, further down,
    // raises a StoreConflict instead.
    InTransaction(c(), [&] { bound = c().InsertBinding("wx-1", other); });
    EXPECT_FALSE(bound) << "the open id is taken";
    EXPECT_EQ(c().LoadSession(id)->tokenHash, "hash-2");
    EXPECT_EQ(c().LoadSession(id)->expiresMs, kNowMs + 20);
    EXPECT_FALSE(c().LoadSession(other));
    EXPECT_EQ(c().LoadClaimedScores(id).bestScore, 9000);
    EXPECT_FALSE(c().LoadClaimedScores(id).weeklyBest);
    EXPECT_FALSE(c().LoadClaimedScores(other).bestScore);
    EXPECT_TRUE(c().IsGameVerified("game-1"));
    EXPECT_FALSE(c().IsGameVerified("game-2"));
    EXPECT_THROW(InTransaction(c(), [&] { c().InsertVerifiedGame("game-1", id, 1, 1, kNowMs); }),
                 StoreConflict);

    std::vector<BoardRow> rows;
    c().ForEachBoardRow([&](const BoardRow& row) { rows.push_back(row); });
    // The board rows come in order of id and include the unbound player, marked as such.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_TRUE(rows[0].bound);
    EXPECT_EQ(rows[0].bestScore, 4200);
    EXPECT_EQ(rows[0].revision, p.revision);
    EXPECT_FALSE(rows[1].bound);
}

TEST_P(StoreContractTest, SeedsAreIssuedToOnePlayerUsedOnceAndBoundedAndTablesKeptOnce) {
    const std::int64_t id = NewPlayer(c(), 0);
    const std::int64_t other = NewPlayer(c(), 0);
    InTransaction(c(), [&] {
        // The last argument bounds the player's unused seeds. With 3, inserting seeds 0 to 4
        // leaves 2, 3 and 4.
        for (int i = 0; i < 5; ++i) c().InsertSeed("seed-" + std::to_string(i), id, kNowMs + i, 3);
        // Another player's seed with an earlier time than most. It has to survive, since the bound
        // is per player.
        c().InsertSeed("seed-x", other, kNowMs, 3);
    });
    // The oldest unused seeds beyond the bound are forgotten, the player's only.
    EXPECT_FALSE(c().FindSeed("seed-0"));
    EXPECT_FALSE(c().FindSeed("seed-1"));
    ASSERT_TRUE(c().FindSeed("seed-2"));
    EXPECT_EQ(c().FindSeed("seed-2")->playerId, id);
    EXPECT_FALSE(c().FindSeed("seed-2")->used);
    EXPECT_EQ(c().FindSeed("seed-x")->playerId, other);
    EXPECT_FALSE(c().FindSeed("never"));
    bool first = false, second = true, unknown = true;
    InTransaction(c(), [&] {
        first = c().UseSeed("seed-2", kNowMs);
        // In the same transaction as the first use, so the refusal does not depend on a commit in
        // between.
        second = c().UseSeed("seed-2", kNowMs);
        unknown = c().UseSeed("never", kNowMs);
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second) << "a seed is used once";
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(c().FindSeed("seed-2")->used);
    // A used seed counts no more against the bound, and stays known.
    InTransaction(c(), [&] {
        // seed-2 is used, so the unused ones are 3 and 4. Adding 5, 6 and 7 pushes both out.
        for (int i = 5; i < 8; ++i) c().InsertSeed("seed-" + std::to_string(i), id, kNowMs + i, 3);
    });
    // Forgetting a used seed would let it be taken for an unknown one, so it is kept.
    EXPECT_TRUE(c().FindSeed("seed-2"));
    EXPECT_FALSE(c().FindSeed("seed-4"));
    EXPECT_TRUE(c().FindSeed("seed-5"));
    // A seed belongs to the player it was first issued to. Issuing it again to someone else is a
    // conflict.
    EXPECT_THROW(InTransaction(c(), [&] { c().InsertSeed("seed-7", other, kNowMs, 3); }), StoreConflict);

    InTransaction(c(), [&] {
        c().KeepTable("1.0", R"({"version":"1.0"})", kNowMs);
        // The same version with another document. It raises no error and does not replace what is
        // stored.
        c().KeepTable("1.0", R"({"version":"1.0","changed":true})", kNowMs + 1);
        c().KeepTable("版本 2", R"({"version":"版本 2"})", kNowMs);
    });
    EXPECT_EQ(c().FindTable("1.0"), R"({"version":"1.0"})") << "the first document kept stays";
    EXPECT_EQ(c().FindTable("版本 2"), R"({"version":"版本 2"})");
    EXPECT_FALSE(c().FindTable("3.0"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContractTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

// PostgreSQL alone: several instances (stores) and connections at once.
class PostgresStoreTest : public testing::Test {
protected:
    void SetUp() override {
        _opened = OpenPostgres();
        // Without a database address OpenPostgres() returns no store, and the test ends here.
        ASSERT_TRUE(_opened.store);
        ASSERT_EQ(_opened.store->error(), "");
    }

    /// Another instance on the same database: a store of its own (its own payout claims).
    std::unique_ptr<PostgresStore> Instance(std::int64_t leaseMs = 60'000) {
        // Uses the schema of _opened, so the instances share their data but not their identity
        // when claiming payouts.
        PostgresStore::Options options;
        options.url = _opened.schema->url();
        options.payoutLeaseMs = leaseMs;
        auto store = std::make_unique<PostgresStore>(options);
        // Not fatal, since the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(store->error(), "");
        return store;
    }

    /// Runs `work(connection, thread)` on `threads` threads at once, each on a connection of its own
    /// from one of `instances` stores, started together.
    void Race(int threads, int instances, const std::function<void(StoreConnection&, int)>& work) {
        // Declared before the connections, so the connections are destroyed first.
        std::vector<std::unique_ptr<PostgresStore>> stores;
        for (int i = 0; i < instances; ++i) stores.push_back(Instance());
        std::vector<std::unique_ptr<StoreConnection>> connections;
        for (int i = 0; i < threads; ++i) {
            // Spreads the connections in turn: 16 threads over 4 instances gives each instance 4.
            connections.push_back(stores[static_cast<size_t>(i % instances)]->Connect());
            // All connections are checked before the first thread starts. Returning early with
            // threads running would destroy them unjoined, which ends the program.
            ASSERT_TRUE(connections.back());
        }
        std::atomic<int> ready{0};
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i) {
            running.emplace_back([&, i] {
                // Each thread reports and then waits until the others have too, so that their work
                // overlaps and is not done one after the other.
                ++ready;
                while (ready.load() < threads) std::this_thread::yield();
                try {
                    work(*connections[static_cast<size_t>(i)], i);
                } catch (const std::exception& error) {
                    // An exception that left the thread would end the whole program, so it is
                    // turned into a failure of this test.
                    ADD_FAILURE() << "thread " << i << ": " << error.what();
                }
            });
        }
        for (std::thread& t : running) t.join();
    }

    OpenedStore _opened;
};

TEST_F(PostgresStoreTest, RacingWithdrawalsOfOneTierPayExactlyItsCount) {
    auto c = _opened.store->Connect();
    // Enough for all 16 withdrawals of 100, so only the tier's count can refuse one.
    const std::int64_t id = NewPlayer(*c, 10'000, "racer");
    constexpr int kThreads = 16;
    constexpr std::int64_t kCount = 3;
    std::atomic<int> paid{0}, retries{0};
    Race(kThreads, 4, [&](StoreConnection& conn, int) {
        // WithRetries() returns the number of attempts. Less one, that is the number of retries.
        retries += WithRetries(conn,
                               [&] {
                                   if (Withdraw(conn, id, 1, 100, kCount, 0) != 0) ++paid;
                               }) -
                   1;
    });
    EXPECT_EQ(paid.load(), kCount);
    EXPECT_EQ(c->CountTierWithdrawals(id, 1), kCount);
    // 10,000 - 300. A payment without an order, or an order without a payment, would make this
    // disagree with the count.
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->totalCash, 10'000 - kCount * 100);
    std::printf("racing withdrawals: %d threads, %d paid, %d retries\n", kThreads, paid.load(),
                retries.load());
}

TEST_F(PostgresStoreTest, RacingPlayersOfOneTierStayWithinItsDayBudget) {
    auto c = _opened.store->Connect();
    constexpr int kThreads = 12;
    std::vector<std::int64_t> players;
    // One player per thread. Their row locks do not keep them apart, so the budget rests on
    // LockTierDay() alone.
    for (int i = 0; i < kThreads; ++i) players.push_back(NewPlayer(*c, 1000, "p" + std::to_string(i)));
    std::atomic<int> paid{0};
    Race(kThreads, 3, [&](StoreConnection& conn, int i) {
        WithRetries(conn, [&] {
            if (Withdraw(conn, players[static_cast<size_t>(i)], 2, 50, 1, 250) != 0) ++paid;
        });
    });
    EXPECT_EQ(paid.load(), 5) << "a budget of 250 holds five of 50";
    std::int64_t sum = 0;
    InTransaction(*c, [&] { sum = c->LockTierDay(2, 20'000); });
    // The day's stored sum has to agree with the five payments counted by the threads.
    EXPECT_EQ(sum, 250);
    std::printf("racing day budget: %d players, %d paid\n", kThreads, paid.load());
}

TEST_F(PostgresStoreTest, RacingClaimsOfOneRewardPayItOnce) {
    auto c = _opened.store->Connect();
    const std::int64_t id = NewPlayer(*c, 0, "winner", 800);
    InTransaction(*c, [&] {
        c->SettleWeek(kWeek, "weeklyBestScore", "2026-03-02", kNowMs + 1000, {{1, 1, 500}}, kNowMs);
    });
    constexpr int kThreads = 16;
    std::atomic<int> paid{0}, taken{0}, conflicts{0};
    Race(kThreads, 4, [&](StoreConnection& conn, int) {
        // Without the player's row: the reward's own lock and its unique payment have to hold.
        try {
            // No retry here: a thread that loses has to end as "taken" or as a conflict.
            InTransaction(conn, [&] {
                std::optional<RewardClaim> reward = conn.FindReward(id, "weeklyBestScore", "2026-03-02");
                if (!reward || reward->taken) {
                    ++taken;
                    return;
                }
                conn.InsertWeekWithdrawal(reward->rewardId, id, kReview, kNowMs);
                conn.PayReward(id, reward->cash);
                ++paid;
            });
        } catch (const StoreConflict&) {
            // Caught here, because Race() would report it as a failure.
            ++conflicts;
        }
    });
    // 16 threads: one pays and the other 15 find the reward taken, which leaves no room for a
    // conflict.
    EXPECT_EQ(paid.load(), 1);
    EXPECT_EQ(taken.load(), kThreads - 1) << "the reward's lock shows the others the payment made meanwhile";
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->totalPay, 500);
    EXPECT_EQ(c->WeekWithdrawalRecords(id, 200).size(), 1u);
    std::printf("racing reward claims: %d threads, %d paid, %d saw it taken, %d conflicts\n", kThreads,
                paid.load(), taken.load(), conflicts.load());
}

TEST_F(PostgresStoreTest, RacingSettlersOfOneWeekSettleItOnce) {
    auto c = _opened.store->Connect();
    std::vector<std::int64_t> players;
    for (int i = 0; i < 5; ++i) players.push_back(NewPlayer(*c, 0, "w" + std::to_string(i), 100 + i));
    constexpr int kThreads = 12;
    std::atomic<int> settled{0}, found{0}, conflicts{0};
    // Half of them take the settlement lock as the service does; the other half go straight at it.
    Race(kThreads, 3, [&](StoreConnection& conn, int i) {
        try {
            InTransaction(conn, [&] {
                // Threads with an even number queue at the lock and then find the week settled.
                // The odd ones may collide with the settling, and then they get a conflict.
                if (i % 2 == 0) conn.LockSettlement();
                for (std::int64_t week : conn.UnsettledWeeks(kWeek + 1)) {
                    // Asked again for each week, because another instance may have settled it
                    // since the list was read.
                    if (conn.IsSettled(week)) continue;
                    conn.SettleWeek(week, "weeklyBestScore", "2026-03-02", kNowMs + 1000, {{1, 5, 100}},
                                    kNowMs);
                    ++settled;
                }
                // Reached by every transaction that gets through, including the one that settles.
                // That is why the line printed at the end subtracts `settled`.
                ++found;
            });
        } catch (const StoreConflict&) {
            ++conflicts;
        }
    });
    EXPECT_EQ(settled.load(), 1);
    // Each thread ends in exactly one of the two ways.
    EXPECT_EQ(found.load() + conflicts.load(), kThreads);
    // One reward for each of the five players, whose places 1 to 5 all lie in the single bracket.
    for (std::int64_t player : players) EXPECT_EQ(c->ListRewards(player, kNowMs, 0, 20).size(), 1u) << player;
    EXPECT_TRUE(c->UnsettledWeeks(kWeek + 1).empty());
    std::printf("racing settlers: %d threads, %d settled, %d found it settled, %d conflicts\n", kThreads,
                settled.load(), found.load() - settled.load(), conflicts.load());
}

TEST_F(PostgresStoreTest, PayoutWorkersOfSeveralInstancesNeverClaimTheSameOrder) {
    auto c = _opened.store->Connect();
    const std::int64_t id = NewPlayer(*c, 1'000'000, "many");
    constexpr int kOrders = 400, kWorkers = 4;
    InTransaction(*c, [&] {
        // Written straight into the table without taking from the balance, because only the
        // claiming is tested.
        for (int i = 0; i < kOrders; ++i) c->InsertWithdrawal({id, 1, 1, kReview, 20'000, kNowMs, kNowMs});
    });
    std::mutex mutex;
    std::map<std::int64_t, int> claimedBy;
    std::vector<int> claims(kWorkers, 0);
    int twice = 0;
    // Every round's claims start together, so that they overlap.
    std::barrier round(kWorkers);
    Race(kWorkers, kWorkers, [&](StoreConnection& conn, int worker) {
        for (;;) {
            // Waits until all workers still taking part are ready for the next round.
            round.arrive_and_wait();
            std::vector<PayoutOrder> orders;
            InTransaction(conn, [&] { orders = conn.ClaimPayouts(kNowMs, 4); });
            if (orders.empty()) {
                // A worker that finds nothing leaves the barrier for good. If it only stopped, the
                // others would wait for it in the next round without end.
                round.arrive_and_drop();
                break;
            }
            {
                // The map and both counters are shared by the workers. The check for an earlier
                // claim and the entry of this one have to happen under the same lock.
                std::lock_guard lock(mutex);
                for (const PayoutOrder& order : orders) {
                    twice += claimedBy.count(order.orderId) > 0 ? 1 : 0;
                    claimedBy[order.orderId] = worker;
                    ++claims[static_cast<size_t>(worker)];
                }
            }
            // Settled before the next claim, as the worker does.
            for (const PayoutOrder& order : orders) {
                // An instance is given its own unsettled orders again at its next claim. Without
                // settling here, those would be counted as claimed twice.
                InTransaction(conn, [&] { conn.SettlePayout(order, true, kNowMs); });
            }
        }
    });
    EXPECT_EQ(twice, 0) << "orders claimed by two workers";
    // No order was left out either: all 400 were claimed by someone.
    EXPECT_EQ(claimedBy.size(), static_cast<size_t>(kOrders));
    std::printf("payout workers: %d, %d, %d and %d orders of %d, %d claimed twice\n", claims[0], claims[1],
                claims[2], claims[3], kOrders, twice);
}

TEST_F(PostgresStoreTest, AnOrderLeftPayingIsTakenAgainOnlyAfterItsLease) {
    // Both instances have a lease of 1000 ms, so the offsets below can be read directly against
    // it.
    auto crashed = Instance(1000);
    auto other = Instance(1000);
    auto a = crashed->Connect();
    auto b = other->Connect();
    const std::int64_t id = NewPlayer(*a, 100, "lease");
    std::int64_t order = 0;
    InTransaction(*a, [&] { order = Withdraw(*a, id, 1, 30, 5, 0); });
    std::vector<PayoutOrder> first, second;
    InTransaction(*a, [&] { first = a->ClaimPayouts(kNowMs, 8); });
    ASSERT_EQ(first.size(), 1u);
    // One millisecond before the lease taken at kNowMs ends.
    InTransaction(*b, [&] { second = b->ClaimPayouts(kNowMs + 999, 8); });
    EXPECT_TRUE(second.empty()) << "still held by its worker";
    InTransaction(*a, [&] { second = a->ClaimPayouts(kNowMs + 500, 8); });
    EXPECT_EQ(second.size(), 1u) << "its own worker asks again for an order it could not settle";
    // The first worker is gone; its lease (renewed at +500) ends at +1500.
    InTransaction(*b, [&] { second = b->ClaimPayouts(kNowMs + 1400, 8); });
    EXPECT_TRUE(second.empty());
    // The lease ends exactly here, 500 + 1000, and the order is free from that moment on.
    InTransaction(*b, [&] { second = b->ClaimPayouts(kNowMs + 1500, 8); });
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].orderId, order);
    std::optional<SettledPayout> settled;
    InTransaction(*b, [&] { settled = b->SettlePayout(second[0], true, kNowMs + 1600); });
    EXPECT_TRUE(settled);
    // The order is already paid. If this failure were accepted, the player would get 30 back for
    // money that has gone out, and the balance would be 100 instead of 70.
    InTransaction(*a, [&] { settled = a->SettlePayout(first[0], false, kNowMs + 1700); });
    EXPECT_FALSE(settled) << "the late answer of the first worker changes nothing";
    EXPECT_EQ(a->LoadPlayer(id, Lock::kNone)->totalCash, 70);
}

TEST_F(PostgresStoreTest, ARestartedInstanceResumesItsOwnPayingOrdersAtOnce) {
    PostgresStore::Options options;
    options.url = _opened.schema->url();
    // A fixed name for the claiming instance. It is what the second store below has in common with
    // the first, and why it is given the order without waiting.
    options.claimer = "host-a:8801";
    auto before = std::make_unique<PostgresStore>(options);
    auto c = before->Connect();
    const std::int64_t id = NewPlayer(*c, 100, "restart");
    InTransaction(*c, [&] { Withdraw(*c, id, 1, 30, 5, 0); });
    std::vector<PayoutOrder> orders;
    InTransaction(*c, [&] { orders = c->ClaimPayouts(kNowMs, 8); });
    ASSERT_EQ(orders.size(), 1u);
    // The connection and then the store are closed with the order still in payment, as when the
    // process ends.
    c.reset();
    before.reset();
    auto other = Instance();
    auto o = other->Connect();
    InTransaction(*o, [&] { orders = o->ClaimPayouts(kNowMs + 1, 8); });
    EXPECT_TRUE(orders.empty()) << "another instance waits out the lease";
    PostgresStore after(options);
    auto d = after.Connect();
    // The same moment at which the other instance got nothing, so only the name can make the
    // difference.
    InTransaction(*d, [&] { orders = d->ClaimPayouts(kNowMs + 1, 8); });
    EXPECT_EQ(orders.size(), 1u) << "the same instance, started again, asks for it at once";
}

TEST_F(PostgresStoreTest, ADroppedConnectionIsMadeAgainAtTheNextBegin) {
    auto c = _opened.store->Connect();
    const std::int64_t id = NewPlayer(*c, 100);
    _opened.schema->CutConnections();
    // Idle when cut: the next transaction reconnects, and prepares its statements again.
    InTransaction(*c, [&] { EXPECT_TRUE(c->PayOut(id, 10)); });
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->totalCash, 90);
    // Cut inside a transaction: that one fails, with nothing of it stored; the next one works.
    c->Begin();
    c->Mark();
    EXPECT_TRUE(c->PayOut(id, 10));
    _opened.schema->CutConnections();
    // The connection is not made again in the middle of a transaction. Going on over a new one
    // would lose the first payment without anyone noticing.
    EXPECT_THROW(c->PayOut(id, 10), StoreError);
    // Commit() answers false here and does not throw, so callers have to look at its result.
    EXPECT_FALSE(c->Commit());
    c->Rollback();
    InTransaction(*c, [&] { EXPECT_TRUE(c->PayOut(id, 1)); });
    // 90 - 1. The 10 from the transaction that was cut off is not in it.
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->totalCash, 89);
}

TEST_F(PostgresStoreTest, ATransactionLeftOpenEndsAtTheNextBeginAndKeepsNothing) {
    auto c = _opened.store->Connect();
    const std::int64_t id = NewPlayer(*c, 100);
    // The open transaction is tried in both states: in good order, and refused by PostgreSQL after
    // a failed statement.
    for (const bool failed : {false, true}) {
        c->Begin();
        ASSERT_TRUE(c->PayOut(id, 10));
        if (failed) {
            EXPECT_THROW(c->InsertWeekWithdrawal(987654, id, kReview, kNowMs), StoreError);
        }
        // The Begin() inside has to end what was left open. Otherwise the payment of 10 would be
        // committed together with the video.
        InTransaction(
            *c, [&] { EXPECT_TRUE(c->AddVideo(id, kNowMs + (failed ? 1000 : 0), 1000, kNoCountBound)); });
    }
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->totalCash, 100);
    // The two videos are 1000 ms apart, just enough for the second to count, so both later
    // requests were stored.
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->videoNum, 2);
}

TEST_F(PostgresStoreTest, AFailedStatementLeftUndoneFailsTheCommit) {
    auto c = _opened.store->Connect();
    const std::int64_t id = NewPlayer(*c, 100);
    c->Begin();
    ASSERT_TRUE(c->PayOut(id, 10));
    // There was no Mark(), so there is no savepoint to go back to and the whole transaction is
    // lost.
    EXPECT_THROW(c->InsertWeekWithdrawal(987654, id, kReview, kNowMs), StoreError);
    EXPECT_FALSE(c->Commit()) << "PostgreSQL answers ROLLBACK to the commit of a failed transaction";
    // The payment made before the failing statement is gone as well.
    EXPECT_EQ(c->LoadPlayer(id, Lock::kNone)->totalCash, 100);
}

TEST_F(PostgresStoreTest, AddressesThatCannotServeAreRefusedWithoutTheirPassword) {
    const std::string url = _opened.schema->url();
    // Keeps what follows the "@" of the real address and puts a user with a password before it, so
    // the password is what gets the address refused.
    const std::string withPassword = "postgresql://honeycomb:s3cret-pw@" + url.substr(url.find('@') + 1);
    struct Case {
        std::string url, expected;
    };
    const Case cases[] = {
        {withPassword, "carries a password"},
        {"postgresql://honeycomb@127.0.0.1:1/honeycomb", "cannot connect"},
        {"postgresql://honeycomb@127.0.0.1:1/honeycomb?nosuchparameter=1", "cannot be read"},
    };
    for (const Case& test : cases) {
        PostgresStore::Options options;
        options.url = test.url;
        // The constructor does not throw for an address it cannot use. The reason is kept in
        // error(), and Connect() then returns nothing.
        PostgresStore store(options);
        EXPECT_NE(store.error().find(test.expected), std::string::npos) << store.error();
        // The message may end up in a log, so the password must not appear in it for any of these
        // addresses.
        EXPECT_EQ(store.error().find("s3cret"), std::string::npos) << store.error();
        EXPECT_FALSE(store.Connect());
    }
    EXPECT_TRUE(PostgresStore::IsAddress("postgresql://h/d"));
    EXPECT_TRUE(PostgresStore::IsAddress("postgres://h/d"));
    EXPECT_FALSE(PostgresStore::IsAddress("sqlite"));
    // Only the start of the text decides. A path that merely contains the scheme is not an
    // address.
    EXPECT_FALSE(PostgresStore::IsAddress("/tmp/postgresql://x"));
}

}  // namespace
}  // namespace server
