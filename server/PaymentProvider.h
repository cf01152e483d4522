#pragma once
// The party that moves money to a player's WeChat account. The payout worker asks it to pay one order;
// asking again with the same order key never pays a second time but answers what the first request
// decided, so an order whose answer was lost (a crash, a time-out) is simply asked again.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

struct sqlite3;

namespace server {

/// One payment as the provider sees it.
struct PaymentOrder {
    std::string key;  ///< unique per order and stable across restarts (PayoutOrder::Key)
    std::string openId;
    std::int64_t cash = 0;  ///< fen
};

enum class PaymentResult {
    Paid,     ///< the money has reached the player
    Refused,  ///< the provider will never pay this order
    /// The provider decided this key before for another payee or amount: it pays nothing, and never
    /// will under this key (a second database, or one restored from a backup, reused the key).
    Mismatch,
    Unavailable,  ///< no answer; ask again later
};

class PaymentProvider {
public:
    virtual ~PaymentProvider() = default;
    /// Pays `order` once; the same key always gets the same final answer. May block.
    virtual PaymentResult Pay(const PaymentOrder& order) = 0;
    /// Makes a blocked Pay() return Unavailable soon; called once when the server stops.
    virtual void Cancel() {}
};

/// A stand-in provider with a ledger of its own (an SQLite file beside the server's database, so it
/// outlives a crash of the server like a real provider would). It decides each new order at once,
/// refusing a configurable share of them, writes the decision to its ledger and then lets its answer
/// take `delayMs` to come back, as a network round trip would.
class SimulatedPaymentProvider final : public PaymentProvider {
public:
    /// `ledgerPath` ":memory:" keeps the ledger in memory. ok() tells whether the ledger opened.
    SimulatedPaymentProvider(const std::string& ledgerPath, std::int64_t delayMs, double failureRate);
    ~SimulatedPaymentProvider() override;
    SimulatedPaymentProvider(const SimulatedPaymentProvider&) = delete;
    SimulatedPaymentProvider& operator=(const SimulatedPaymentProvider&) = delete;

    bool ok() const { return _db != nullptr; }
    PaymentResult Pay(const PaymentOrder& order) override;
    void Cancel() override { _cancelled = true; }

private:
    PaymentResult Decide(const PaymentOrder& order);

    sqlite3* _db = nullptr;
    std::int64_t _delayMs;
    double _failureRate;
    std::mutex _mutex;
    std::mt19937_64 _random;
    std::atomic<bool> _cancelled{false};
};

}  // namespace server
