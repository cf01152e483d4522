/*
 * Shifts a UTC moment by the zone's fixed offset and then counts in plain UTC, so gmtime_r prints
 * server time whatever zone the machine runs in.
 */
#include "server/Calendar.h"

#include <ctime>

namespace server {

namespace {

// C++ division truncates toward zero; this rounds down, so -1 ms falls in day -1 and not in day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::int64_t Calendar::DayOf(std::int64_t ms) const {
    return FloorDiv(ms + _offsetMs, kMsPerDay);
}

std::int64_t Calendar::WeekOf(std::int64_t ms) const {
    // Day 0 (1970-01-01) was a Thursday; weeks run Monday to Sunday.
    return FloorDiv(DayOf(ms) + 3, 7);
}

std::string Calendar::WeekDate(std::int64_t week) const {
    std::time_t seconds = static_cast<std::time_t>((week * 7 - 3) * 86'400);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Week 0 ends as day (0 + 1) * 7 - 3 = 4 begins, Monday 1970-01-05; subtracting the offset turns
// server midnight back into UTC.
std::int64_t Calendar::WeekEndMs(std::int64_t week) const {
    return ((week + 1) * 7 - 3) * kMsPerDay - _offsetMs;
}

std::string Calendar::FormatTime(std::int64_t ms) const {
    std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms + _offsetMs, 1000));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}  // namespace server
