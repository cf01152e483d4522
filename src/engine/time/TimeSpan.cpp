/*
 * Every factory scales its fractional count to ticks through FromUnits, which rounds and
 * saturates, while the component constructor adds whole numbers exactly.
 */
#include "engine/time/TimeSpan.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {
TimeSpan FromUnits(double value, int64_t ticksPerUnit) {
    // std::round takes halves away from zero: 0.00005 ms is half a tick.
    double ticks = std::round(value * double(ticksPerUnit));
    // A NaN or a value beyond the tick range saturates rather than overflowing.
    if (std::isnan(ticks)) return TimeSpan();
    // The limit sits just below the int64 maximum of about 9.223e18, because casting an
    // out-of-range double is undefined; infinities end here too.
    if (ticks >= 9.2e18) return TimeSpan(std::numeric_limits<int64_t>::max());
    if (ticks <= -9.2e18) return TimeSpan(std::numeric_limits<int64_t>::min());
    return TimeSpan(int64_t(ticks));
}
}  // namespace

// Mixed signs cancel in the sum: 1 hour and -30 minutes give 18,000,000,000 ticks.
TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
    : _ticks(int64_t(days) * kTicksPerDay + int64_t(hours) * kTicksPerHour +
             int64_t(minutes) * kTicksPerMinute + int64_t(seconds) * kTicksPerSecond +
             int64_t(milliseconds) * kTicksPerMillisecond) {}

TimeSpan TimeSpan::FromDays(double days) {
    return FromUnits(days, kTicksPerDay);
}
TimeSpan TimeSpan::FromHours(double hours) {
    return FromUnits(hours, kTicksPerHour);
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
    return FromUnits(minutes, kTicksPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
    return FromUnits(seconds, kTicksPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
    return FromUnits(milliseconds, kTicksPerMillisecond);
}

}  // namespace engine
