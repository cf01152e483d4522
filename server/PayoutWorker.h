#pragma once
// The payout pipeline's moving part (the order states are OrderStatus). A withdrawal is recorded in
// review; once it is due (at once, or after the first-withdrawal hold) the worker marks it paying in a
// committed transaction, asks the payment provider to pay it by its order key, and records the answer:
// paid, or failed with the amount returned to the player. Each step is durable before the next starts,
// so after a crash the orders still paying are simply asked of the provider again: the provider pays an
// order key once, and the step from paying to paid or failed happens once, so nothing is paid or
// refunded twice.

#include "server/PaymentProvider.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server {

/// One order the worker is paying.
struct PayoutOrder {
    enum class Kind { Tier, Weekly };
    Kind kind = Kind::Tier;
    std::int64_t orderId = 0;
    std::string openId;
    std::int64_t cash = 0;
    /// The random part of the order's key, made when the order was written; empty for an order written
    /// before keys had one (its key is then the one it was always paid under).
    std::string nonce;

    /// The provider's key of this order: "cash-<order id>-<nonce>" or "week-<order id>-<nonce>". Unique
    /// across both kinds and stable across restarts; a database restored from a backup, or another
    /// database paying through the same provider, that writes an order of the same id gives it another
    /// key, so the provider never takes it for an order it decided before.
    std::string Key() const;
};

class PayoutWorker {
public:
    /// Marks the due orders paying and returns every order that is paying (at most `limit`); nullopt
    /// when the database could not be asked.
    using Claim = std::function<std::optional<std::vector<PayoutOrder>>(size_t limit)>;
    /// Records the provider's final answer for an order that is paying (`why`: the reason of a refusal
    /// the provider gave, for the log; empty otherwise); false when it could not be recorded (the order
    /// stays paying and is asked again).
    using Settle = std::function<bool(const PayoutOrder& order, bool paid, const std::string& why)>;

    /// How often the worker looks for orders whose hold has ended, when nothing wakes it sooner.
    static constexpr int kPollMs = 100;
    /// Orders taken per look, and asked of the provider together.
    static constexpr size_t kBatch = 32;

    PayoutWorker(PaymentProvider& provider, Claim claim, Settle settle);
    ~PayoutWorker();
    PayoutWorker(const PayoutWorker&) = delete;
    PayoutWorker& operator=(const PayoutWorker&) = delete;

    /// Starts the worker's thread.
    void Start();
    /// Asks the worker to look for due orders now (a withdrawal has just been recorded).
    void Wake();
    /// Stops the thread; orders being paid stay paying and are resumed by the next start.
    void Stop();

private:
    void Loop();
    /// One look: true when every order taken was settled and there may be more.
    bool RunOnce();

    PaymentProvider& _provider;
    Claim _claim;
    Settle _settle;
    std::mutex _mutex;
    std::condition_variable _signal;
    bool _woken = false;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace server
