#pragma once
// The server's days and weeks in its configured time zone: what a login day, a tier's day budget and a
// weekly board are counted in.

#include <cstdint>
#include <string>

namespace server {

class Calendar {
public:
    explicit Calendar(int utcOffsetMinutes)
        : _offsetMs(static_cast<std::int64_t>(utcOffsetMinutes) * 60'000) {}

    static constexpr std::int64_t kMsPerDay = 86'400'000;

    /// The server day (days since 1970-01-01 in the server's time zone) of a moment.
    std::int64_t DayOf(std::int64_t ms) const;
    /// The week (Monday to Sunday, server time) of a moment; weeks are numbered from the one holding
    /// 1970-01-01.
    std::int64_t WeekOf(std::int64_t ms) const;
    /// "yyyy-MM-dd" of a week's Monday: the "recordDate" of its rewards and the "date" of its
    /// "historyRankIndex".
    std::string WeekDate(std::int64_t week) const;
    /// The moment a week ends (the next Monday 00:00 server time).
    std::int64_t WeekEndMs(std::int64_t week) const;
    /// "yyyy-MM-dd HH:mm:ss" of a moment in the server's time zone.
    std::string FormatTime(std::int64_t ms) const;

private:
    std::int64_t _offsetMs;
};

}  // namespace server
