#pragma once
// The server's one source of time. Every rule that depends on the date (login days, withdrawal day
// budgets, record times) asks the Clock it was given, so tests move time with a ManualClock instead of
// waiting for real days.

#include <atomic>
#include <cstdint>

namespace server {

class Clock {
public:
    virtual ~Clock() = default;
    /// Milliseconds since 1970-01-01 00:00 UTC. Safe to call from any thread.
    virtual std::int64_t NowMs() const = 0;
};

/// The machine's wall clock.
class SystemClock final : public Clock {
public:
    std::int64_t NowMs() const override;
};

/// A clock that stands still until it is set or advanced; for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs) : _nowMs(startMs) {}
    std::int64_t NowMs() const override { return _nowMs.load(); }
    void Set(std::int64_t ms) { _nowMs.store(ms); }
    void Advance(std::int64_t ms) { _nowMs.fetch_add(ms); }

private:
    std::atomic<std::int64_t> _nowMs;
};

}  // namespace server
