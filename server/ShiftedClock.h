#pragma once
// A clock that runs at the pace of another one, shifted by a fixed amount: the server's --clock-offset
// and --clock-at, which let a developer or a test put the server in another week (and so settle a
// weekly board on demand) without touching the machine's time.

#include "server/Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

class ShiftedClock final : public Clock {
public:
    /// `base` must outlive the clock.
    ShiftedClock(const Clock& base, std::int64_t offsetMs) : _base(base), _offsetMs(offsetMs) {}
    std::int64_t NowMs() const override { return _base.NowMs() + _offsetMs; }
    std::int64_t offsetMs() const { return _offsetMs; }

    /// Reads "yyyy-MM-dd HH:mm:ss" (or "yyyy-MM-dd HH:mm", or "yyyy-MM-dd") as a moment in the time zone
    /// `utcOffsetMinutes` east of UTC: milliseconds since 1970-01-01 00:00 UTC. nullopt for any other
    /// text or an impossible date or time.
    static std::optional<std::int64_t> ParseLocal(const std::string& text, int utcOffsetMinutes);

private:
    const Clock& _base;
    std::int64_t _offsetMs;
};

}  // namespace server
