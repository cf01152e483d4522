/*
 * Runs one background thread that claims due orders in batches, asks the provider about each on a
 * thread of its own, and settles the answers one after another. Wake and Stop talk to that thread
 * through two flags under the mutex, which is not held while a batch is being paid.
 */
#include "server/PayoutWorker.h"

#include <chrono>

namespace server {

std::string PayoutOrder::Key() const {
    // The prefix keeps a tier order and a weekly order with the same id apart: id 42 gives cash-42
    // or week-42, followed by a dash and the nonce if there is one.
    std::string key = (kind == Kind::Tier ? "cash-" : "week-") + std::to_string(orderId);
    if (!nonce.empty()) key += "-" + nonce;
    return key;
}

PayoutWorker::PayoutWorker(PaymentProvider& provider, Claim claim, Settle settle)
    : _provider(provider), _claim(std::move(claim)), _settle(std::move(settle)) {}

PayoutWorker::~PayoutWorker() {
    Stop();
}

void PayoutWorker::Start() {
    if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
}

void PayoutWorker::Wake() {
    {
        std::lock_guard lock(_mutex);
        _woken = true;
    }
    _signal.notify_one();
}

void PayoutWorker::Stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    // Cancelling before the join matters: the loop thread may be waiting on blocked payments, and
    // the join would last as long as they do.
    _provider.Cancel();
    _signal.notify_one();
    if (_thread.joinable()) _thread.join();
}

void PayoutWorker::Loop() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        // Cleared before the look, not after it, so a Wake that arrives during RunOnce is still
        // seen by the wait below and leads to another look at once.
        _woken = false;
        lock.unlock();
        const bool more = RunOnce();
        lock.lock();
        if (!more) {
            _signal.wait_for(lock, std::chrono::milliseconds(kPollMs),
                             [this] { return _stopping || _woken; });
        }
    }
}

bool PayoutWorker::RunOnce() {
    auto orders = _claim(kBatch);
    if (!orders || orders->empty()) return false;
    // The provider is asked about the whole batch at once: each answer takes its own round trip.
    std::vector<PaymentResult> results(orders->size(), PaymentResult::Unavailable);
    {
        std::vector<std::thread> calls;
        calls.reserve(orders->size());
        for (size_t i = 0; i < orders->size(); ++i) {
            calls.emplace_back([this, &orders, &results, i] {
                const PayoutOrder& order = (*orders)[i];
                // Each thread writes only its own element, and all are joined before the results
                // are read, so no lock is needed.
                results[i] = _provider.Pay(PaymentOrder{order.Key(), order.openId, order.cash});
            });
        }
        for (std::thread& call : calls) call.join();
    }
    bool allSettled = true;
    for (size_t i = 0; i < orders->size(); ++i) {
        const PaymentResult result = results[i];
        const std::string why = result == PaymentResult::Mismatch
                                    ? "the provider holds its key for another payee or amount, and refuses it"
                                    : "";
        // An order that cannot be settled does not hold up the rest of the batch. It makes the
        // look return false, so the loop waits before asking again instead of spinning.
        if (result == PaymentResult::Unavailable ||
            !_settle((*orders)[i], result == PaymentResult::Paid, why)) {
            allSettled = false;  // stays paying; asked again at the next look
        }
    }
    return allSettled;
}

}  // namespace server
