/*
 * Turns a local date and time into milliseconds since the Unix epoch without asking the system for
 * a time zone. ParseLocal checks the layout of the text, then the ranges, and only then has
 * DaysFromCivil count the days.
 */
#include "server/ShiftedClock.h"

#include <charconv>

namespace server {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end of its year: January 1970
    // becomes month 10 of year 1969.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: era 4, year 369 of the era and day 306 of the year give 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Reads exactly `digits` decimal digits at `pos`.
bool Number(const std::string& text, size_t pos, size_t digits, int& out) {
    if (pos + digits > text.size()) return false;
    for (size_t i = pos; i < pos + digits; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    std::from_chars(text.data() + pos, text.data() + pos + digits, out);
    return true;
}

}  // namespace

std::optional<std::int64_t> ShiftedClock::ParseLocal(const std::string& text, int utcOffsetMinutes) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length is tested before text[4] and text[7] are read, so short text cannot cause a read
    // past its end.
    if (!Number(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Number(text, 5, 2, month) ||
        text[7] != '-' || !Number(text, 8, 2, day))
        return std::nullopt;
    if (text.size() > 10) {
        if (text[10] != ' ' || !Number(text, 11, 2, hour) || text.size() < 16 || text[13] != ':' ||
            !Number(text, 14, 2, minute))
            return std::nullopt;
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !Number(text, 17, 2, second)))
            return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    const int monthDays = kDays[month - 1] + (month == 2 && IsLeap(year));
    if (day > monthDays || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
    const std::int64_t localSeconds = days * 86'400 + hour * 3600 + minute * 60 + second;
    // East of UTC the local time is ahead, so the offset is subtracted: 2024-03-01 08:00 at 480
    // minutes gives 1709251200000, midnight UTC.
    return (localSeconds - std::int64_t(utcOffsetMinutes) * 60) * 1000;
}

}  // namespace server
