// The database side of the payout pipeline (see PayoutWorker.h): the two steps that the payout worker
// runs through the writer, each in a savepoint of its own and committed before the worker goes on.
#include "server/GameService.h"
#include "server/Statement.h"

#include <sqlite3.h>

namespace server {

namespace {

// These values are stored in the status columns of withdrawals and week_withdrawals; changing one
// would give existing rows another meaning.
constexpr std::int64_t kInReview = 0;
constexpr std::int64_t kPaying = 3;
constexpr std::int64_t kPaid = 4;
constexpr std::int64_t kFailed = 5;

// Guards one payout step: unless Release is called, leaving the scope undoes everything written
// since construction. The early returns in the two steps below rely on this.
class Savepoint {
public:
    explicit Savepoint(sqlite3* db) : _db(db) {
        _open = sqlite3_exec(db, "SAVEPOINT payout", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Savepoint() {
        if (_open) {
            // ROLLBACK TO undoes the changes but keeps the savepoint on SQLite's stack, so RELEASE
            // has to follow to remove it.
            sqlite3_exec(_db, "ROLLBACK TO payout", nullptr, nullptr, nullptr);
            sqlite3_exec(_db, "RELEASE payout", nullptr, nullptr, nullptr);
        }
    }
    bool open() const { return _open; }
    bool Release() {
        _open = false;
        return sqlite3_exec(_db, "RELEASE payout", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* _db;
    bool _open;
};

Json Code(int code) {
    Json answer = Json::object();
    answer["ec"] = code;
    return answer;
}

}  // namespace

// Prepared statements for both steps, paired for tier and weekly orders. The start statements pick
// rows in a subquery because SQLite's UPDATE takes no ORDER BY or LIMIT in a default build; the
// longest due go first. The settle statements change a row only while it is still paying and
// return what the refund needs. The refunds match no row when a total is smaller than the amount,
// which keeps it from dropping below zero. With totalcash 100 and totalpay 500, a failed tier
// order of 300 leaves 400 and 200; a weekly refund leaves totalcash alone.
struct GameService::PayoutStatements {
    explicit PayoutStatements(sqlite3* db)
        : startTier(db,
                    "UPDATE withdrawals SET status = ?3 WHERE orderid IN (SELECT orderid FROM withdrawals "
                    "WHERE status = ?4 AND due_ms <= ?1 ORDER BY due_ms, orderid LIMIT ?2)"),
          startWeekly(
              db,
              "UPDATE week_withdrawals SET status = ?3 WHERE orderid IN (SELECT orderid FROM "
              "week_withdrawals WHERE status = ?4 AND due_ms <= ?1 ORDER BY due_ms, orderid LIMIT ?2)"),
          payingTier(db,
                     "SELECT w.orderid, w.cash, COALESCE(p.openid, '') FROM withdrawals w "
                     "JOIN players p ON p.id = w.player_id WHERE w.status = ?1 ORDER BY w.orderid LIMIT ?2"),
          payingWeekly(db,
                       "SELECT w.orderid, r.cash, COALESCE(p.openid, '') FROM week_withdrawals w "
                       "JOIN week_rewards r ON r.id = w.reward_id JOIN players p ON p.id = w.player_id "
                       "WHERE w.status = ?1 ORDER BY w.orderid LIMIT ?2"),
          settleTier(db,
                     "UPDATE withdrawals SET status = ?2, settled_ms = ?3 WHERE orderid = ?1 AND status = ?4 "
                     "RETURNING player_id, cash"),
          settleWeekly(db,
                       "UPDATE week_withdrawals SET status = ?2, settled_ms = ?3 WHERE orderid = ?1 AND "
                       "status = ?4 RETURNING player_id, "
                       "(SELECT cash FROM week_rewards WHERE id = week_withdrawals.reward_id)"),
          refundTier(db,
                     "UPDATE players SET totalcash = totalcash + ?2, totalpay = totalpay - ?2, "
                     "refund_unseen = refund_unseen + ?2 WHERE id = ?1 AND totalpay >= ?2"),
          refundWeekly(db,
                       "UPDATE players SET totalpay = totalpay - ?2, weekly_paid = weekly_paid - ?2 "
                       "WHERE id = ?1 AND totalpay >= ?2 AND weekly_paid >= ?2") {}

    bool ok() const {
        for (const Statement* s : {&startTier, &startWeekly, &payingTier, &payingWeekly, &settleTier,
                                   &settleWeekly, &refundTier, &refundWeekly}) {
            if (!s->ok()) return false;
        }
        return true;
    }

    Statement startTier, startWeekly, payingTier, payingWeekly, settleTier, settleWeekly, refundTier,
        refundWeekly;
};

void GameService::PayoutStatementsDeleter::operator()(PayoutStatements* statements) const {
    delete statements;
}

std::string GameService::PaymentLedgerPath(const std::string& dbPath) {
    // A database in memory gets a ledger in memory too; "game.db" gets "game.db.payments" beside
    // it.
    if (dbPath.empty() || dbPath == ":memory:") return ":memory:";
    return dbPath + ".payments";
}

void GameService::StartPayouts(const std::string& dbPath) {
    // The worker's callbacks use _payoutSql and the worker holds a reference to the provider, so
    // both must be in place before Start. If either fails, no worker is created.
    _payoutSql.reset(new PayoutStatements(_db));
    if (!_payoutSql->ok()) {
        Warn("the payout pipeline's statements do not compile; withdrawals stay in review");
        return;
    }
    auto provider = std::make_unique<SimulatedPaymentProvider>(
        PaymentLedgerPath(dbPath), _config.payoutDelayMs, _config.payoutFailureRate);
    if (!provider->ok()) {
        Warn("the payment provider's ledger did not open; withdrawals stay in review");
        return;
    }
    _provider = std::move(provider);
    _payouts = std::make_unique<PayoutWorker>(
        *_provider, [this](size_t limit) { return ClaimPayouts(limit); },
        [this](const PayoutOrder& order, bool paid) { return SettlePayout(order, paid); });
    _payouts->Start();
}

std::optional<std::vector<PayoutOrder>> GameService::ClaimPayouts(size_t limit) {
    std::vector<PayoutOrder> orders;
    // The submitted lambda fills `orders` by reference, and the list is handed on only when the
    // answer is kOk; an answer without "ec" counts as an error.
    Json answer = Submit(nullptr, {}, [&] { return ClaimPayoutsNow(limit, orders); });
    if (answer.value("ec", ec::kServerError) != ec::kOk) return std::nullopt;
    return orders;
}

bool GameService::SettlePayout(const PayoutOrder& order, bool paid) {
    Json answer = Submit(nullptr, {}, [&] { return SettlePayoutNow(order, paid); });
    return answer.value("ec", ec::kServerError) == ec::kOk;
}

// Marks the due orders of both kinds as paying, then reads back the paying ones, which include
// orders left over from an earlier run; that is how interrupted payments resume. The limit applies
// to each kind, so 32 can yield up to 64 orders.
Json GameService::ClaimPayoutsNow(size_t limit, std::vector<PayoutOrder>& orders) {
    orders.clear();
    Savepoint sp(_db);
    if (!sp.open()) return Code(ec::kServerError);
    const auto max = static_cast<std::int64_t>(limit);
    PayoutStatements& q = *_payoutSql;
    if (!q.startTier.Reset().Bind(1, _now).Bind(2, max).Bind(3, kPaying).Bind(4, kInReview).Run() ||
        !q.startWeekly.Reset().Bind(1, _now).Bind(2, max).Bind(3, kPaying).Bind(4, kInReview).Run()) {
        return Code(ec::kServerError);
    }
    for (auto kind : {PayoutOrder::Kind::Tier, PayoutOrder::Kind::Weekly}) {
        Statement& s = (kind == PayoutOrder::Kind::Tier ? q.payingTier : q.payingWeekly).Reset();
        s.Bind(1, kPaying).Bind(2, max);
        while (s.Step()) orders.push_back({kind, s.Int(0), s.Text(2), s.Int(1)});
        // Step gives false at the end and on an error alike, so failed() decides whether the list
        // is complete.
        if (s.failed()) return Code(ec::kServerError);
        s.Reset();
    }
    if (!sp.Release()) return Code(ec::kServerError);
    return Code(ec::kOk);
}

// Records the provider's answer and, for a refusal, returns the amount in the same savepoint, so
// status and totals change together or not at all. After an error the order is still paying and
// the worker asks again, which the decision stored under its key allows.
Json GameService::SettlePayoutNow(const PayoutOrder& order, bool paid) {
    Savepoint sp(_db);
    if (!sp.open()) return Code(ec::kServerError);
    PayoutStatements& q = *_payoutSql;
    const bool tier = order.kind == PayoutOrder::Kind::Tier;
    Statement& settle = (tier ? q.settleTier : q.settleWeekly).Reset();
    settle.Bind(1, order.orderId).Bind(2, paid ? kPaid : kFailed).Bind(3, _now).Bind(4, kPaying);
    if (!settle.Step()) {
        // Not paying any more: settled before (a repeated answer); nothing changes.
        return Code(settle.failed() ? ec::kServerError : ec::kOk);
    }
    const std::int64_t playerId = settle.Int(0), cash = settle.Int(1);
    // Exactly one row is expected. Stepping again also runs the statement to its end before the
    // savepoint is released.
    if (settle.Step() || settle.failed()) return Code(ec::kServerError);
    settle.Reset();
    if (!paid) {
        // The payment failed: the amount goes back where it came from, in this same step, so it is
        // returned exactly once.
        Statement& refund = (tier ? q.refundTier : q.refundWeekly).Reset();
        // Run can succeed even when the WHERE clause matches no player, so the change count tells
        // whether the money went back. Returning here also undoes the status change above.
        if (!refund.Bind(1, playerId).Bind(2, cash).Run() || sqlite3_changes(_db) != 1) {
            Warn("payment " + order.Key() + " failed, but player " + std::to_string(playerId) +
                 "'s withdrawn total does not allow returning " + std::to_string(cash) +
                 " fen; the order stays paying");
            return Code(ec::kServerError);
        }
        if (!RememberPlayer(playerId)) return Code(ec::kServerError);
        Warn("payment " + order.Key() + " of " + std::to_string(cash) + " fen to player " +
             std::to_string(playerId) + " failed; " + (tier ? "returned to the balance" : "reward reopened"));
    }
    if (!sp.Release()) return Code(ec::kServerError);
    return Code(ec::kOk);
}

}  // namespace server
