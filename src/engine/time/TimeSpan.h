#pragma once
// A signed duration in .NET ticks (100 ns), with the .NET component and total accessors.

#include <compare>
#include <cstdint>

namespace engine {

/// A duration of whole ticks. Components (`Days()`, `Hours()`, ...) truncate toward zero and carry the
/// duration's sign, as .NET's do: -90 minutes has Hours() == -1 and Minutes() == -30.
class TimeSpan {
public:
    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : _ticks(ticks) {}
    /// Days, hours, minutes, seconds and milliseconds added up; any of them may be negative or out of
    /// its usual range (25 hours is 1 day 1 hour).
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    /// Rounded to the nearest tick.
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    constexpr int64_t ticks() const { return _ticks; }
    int Days() const { return int(_ticks / kTicksPerDay); }
    int Hours() const { return int(_ticks / kTicksPerHour % 24); }
    int Minutes() const { return int(_ticks / kTicksPerMinute % 60); }
    int Seconds() const { return int(_ticks / kTicksPerSecond % 60); }
    int Milliseconds() const { return int(_ticks / kTicksPerMillisecond % 1000); }
    double TotalDays() const { return double(_ticks) / double(kTicksPerDay); }
    double TotalHours() const { return double(_ticks) / double(kTicksPerHour); }
    double TotalMinutes() const { return double(_ticks) / double(kTicksPerMinute); }
    double TotalSeconds() const { return double(_ticks) / double(kTicksPerSecond); }
    double TotalMilliseconds() const { return double(_ticks) / double(kTicksPerMillisecond); }

    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(_ticks + o._ticks); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(_ticks - o._ticks); }
    constexpr TimeSpan operator-() const { return TimeSpan(-_ticks); }
    TimeSpan& operator+=(TimeSpan o) {
        _ticks += o._ticks;
        return *this;
    }
    TimeSpan& operator-=(TimeSpan o) {
        _ticks -= o._ticks;
        return *this;
    }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t _ticks = 0;
};

}  // namespace engine
