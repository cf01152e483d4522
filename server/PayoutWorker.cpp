#include "server/PayoutWorker.h"

#include <chrono>

namespace server {

std::string PayoutOrder::Key() const {
    return (kind == Kind::Tier ? "cash-" : "week-") + std::to_string(orderId);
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
    _provider.Cancel();
    _signal.notify_one();
    if (_thread.joinable()) _thread.join();
}

void PayoutWorker::Loop() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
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
    bool allSettled = true;
    for (const PayoutOrder& order : *orders) {
        {
            std::lock_guard lock(_mutex);
            if (_stopping) return false;
        }
        PaymentOrder payment{order.Key(), order.openId, order.cash};
        PaymentResult result = _provider.Pay(payment);
        if (result == PaymentResult::Unavailable || !_settle(order, result == PaymentResult::Paid)) {
            allSettled = false;  // stays paying; asked again at the next look
        }
    }
    return allSettled;
}

}  // namespace server
