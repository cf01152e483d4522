/*
 * Keeps a date and time as one count of 100 ns ticks since 0001-01-01 plus a kind, and converts it
 * to and from calendar fields, Unix time, the device zone and text. FieldsToTicks and GetDate are
 * inverse to each other. The current time flows from g_clock, or else the system clock, through
 * UtcNow into Now and Today. Formatting resolves a one-letter format to a pattern that
 * FormatCustom interprets. Parsing sends a Cursor through one of two grammars, and range checks
 * come before ticks are built. The state shared between calls is the clock and the C library's
 * zone data.
 */
#include "engine/time/DateTime.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/Log.h"

namespace engine {

namespace {

constexpr int64_t kTicksPerDay = TimeSpan::kTicksPerDay;
constexpr int64_t kTicksPerSecond = TimeSpan::kTicksPerSecond;
// Days before each month, indexed by month - 1: March is 59 here and 60 in the leap table. The
// 13th entry is the year's length, which lets DaysInMonth subtract neighbours for December and
// ends GetDate's month search.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// 400 years hold 97 leap days. The first three centuries of a cycle hold 24 each and the last
// holds 25, so a cycle is one day longer than four times kDaysPer100Years; GetDate has to cap its
// quotient for that day.
constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;
constexpr int64_t kMinUnixSeconds = -62'135'596'800;  // 0001-01-01
constexpr int64_t kMaxUnixSeconds = 253'402'300'799;  // 9999-12-31 23:59:59

// Used for both writing and reading. The first three letters are the abbreviation, and the index
// is month - 1.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday must stay at index 0, because DayOfWeek() cast to int indexes this table and is compared
// with DayFromName.
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// Returns UTC ticks, not Unix time. While it is empty, UtcNow uses the system clock.
DateTime::Clock g_clock;

int64_t SystemUtcTicks() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    auto sinceEpoch = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return DateTime::kUnixEpochTicks + sinceEpoch.count();
}

// Rounds towards minus infinity, where C++ division rounds towards zero. One tick before 1970
// divided by kTicksPerSecond gives q = 0 with a remainder and differing signs, so the result is
// second -1 rather than 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Hour 24 and second 60 are refused, so a leap second is not accepted.
bool ValidFields(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DateTime::DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 &&
           minute < 60 && second >= 0 && second < 60 && millisecond >= 0 && millisecond < 1000;
}

// Fields must be valid.
int64_t FieldsToTicks(int year, int month, int day, int hour, int minute, int second) {
    const int* days = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // Counts the whole years before this one, then their leap days. For 1970-01-01, y is 1969:
    // 718685 + 492 - 19 + 4 = 719162 days, which is the Unix epoch.
    int64_t y = year - 1;
    int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    return n * kTicksPerDay + (int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * kTicksPerSecond;
}

int64_t ClampTicks(int64_t ticks) {
    return std::clamp<int64_t>(ticks, 0, DateTime::kMaxTicks);
}

// The device zone's offset (seconds east of UTC) and daylight flag at a universal instant.
struct ZoneOffset {
    int64_t seconds = 0;
    bool daylight = false;
};

// The C library applies the zone rules in force at that instant, so the result can differ between
// summer and winter. A failed conversion counts as UTC without daylight time, and an unknown
// daylight flag (negative) counts as standard time.
ZoneOffset OffsetAtInstant(int64_t unixSeconds) {
    time_t t = time_t(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    return {int64_t(local.tm_gmtoff), local.tm_isdst > 0};
}

// The offset that turns a local wall time (seconds since 1970-01-01 as if it were UTC) into universal
// time. Near a transition the wall time may match two offsets (clocks going back) or none (clocks going
// forward); then the standard-time offset is taken.
int64_t OffsetForWallTime(int64_t wallSeconds) {
    // The wall time is not an instant yet, so the zone is probed one day to each side. That is
    // more than any zone offset, so the probes lie on both sides of the true instant. Equal
    // offsets are taken to mean that no transition is near.
    ZoneOffset before = OffsetAtInstant(wallSeconds - 86400);
    ZoneOffset after = OffsetAtInstant(wallSeconds + 86400);
    if (before.seconds == after.seconds) return before.seconds;
    // An offset fits when the instant it produces really has that offset. Example: clocks go from
    // +1 to +2 hours at 01:00 UTC. Wall time 01:30 fits only +1. Wall time 02:30 fits neither: +1
    // leads to 01:30 UTC, where +2 holds, and +2 leads to 00:30 UTC, where +1 holds.
    bool beforeFits = OffsetAtInstant(wallSeconds - before.seconds).seconds == before.seconds;
    bool afterFits = OffsetAtInstant(wallSeconds - after.seconds).seconds == after.seconds;
    if (beforeFits != afterFits) return beforeFits ? before.seconds : after.seconds;
    // Both fit or neither does. If only the earlier side is daylight time, the later offset is the
    // standard one; otherwise the earlier is used, also when neither side is flagged as daylight.
    // The skipped 02:30 above takes +1 and becomes 01:30 UTC, shown locally as 03:30.
    return before.daylight && !after.daylight ? after.seconds : before.seconds;
}

void AppendNumber(std::string& out, int64_t value, int minDigits) {
    char buffer[32];
    bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative int64_t from overflowing.
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    int n = 0;
    do {
        // Digits come out lowest first and are copied back in reverse. The do-while writes one
        // digit for zero, and the minus sign does not count towards minDigits.
        buffer[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (n < minDigits) buffer[n++] = '0';
    if (negative) out += '-';
    while (n > 0) out += buffer[--n];
}

// For +8 hours, digits 1, 2 and 3 give "+8", "+08" and "+08:00". The two short forms drop the
// minutes, so +05:30 becomes "+05".
void AppendOffset(std::string& out, int64_t offsetTicks, int digits) {
    out += offsetTicks < 0 ? '-' : '+';
    int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / TimeSpan::kTicksPerMinute;
    AppendNumber(out, minutes / 60, digits == 1 ? 1 : 2);
    if (digits >= 3) {
        out += ':';
        AppendNumber(out, minutes % 60, 2);
    }
}

// The pattern that a standard one-letter format stands for in the invariant culture, or nullptr.
const char* StandardPattern(char c) {
    switch (c) {
        case 'R':
        case 'r':
            return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 'o':
        case 'O':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 's':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 'u':
            return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'd':
            return "MM/dd/yyyy";
        case 'D':
            return "dddd, dd MMMM yyyy";
        case 'f':
            return "dddd, dd MMMM yyyy HH:mm";
        case 'F':
            return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g':
            return "MM/dd/yyyy HH:mm";
        case 'G':
            return "MM/dd/yyyy HH:mm:ss";
        case 'm':
        case 'M':
            return "MMMM dd";
        case 't':
            return "HH:mm";
        case 'T':
            return "HH:mm:ss";
        case 'y':
        case 'Y':
            return "yyyy MMMM";
    }
    return nullptr;
}

// Parsing ----------------------------------------------------------------------------------------

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Compares ASCII ranges directly, so the result does not depend on the C locale and bytes outside
// ASCII never match.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The size check comes first so that i is a valid index in both strings.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Reads forward over a view, so the text must outlive it. There is no way back: Number may have
// consumed digits when it fails, and the parsers therefore give up on the first failure. Peek
// returns '\0' past the end.
class Cursor {
public:
    explicit Cursor(std::string_view text) : _s(text) {}
    bool AtEnd() const { return _i >= _s.size(); }
    char Peek(size_t ahead = 0) const { return _i + ahead < _s.size() ? _s[_i + ahead] : '\0'; }
    bool Eat(char c) {
        // The AtEnd test tells a real '\0' in the text from the one Peek returns at the end, so
        // the position never passes the end.
        if (Peek() != c || AtEnd()) return false;
        ++_i;
        return true;
    }
    /// Reads minDigits..maxDigits decimal digits (no more may follow).
    bool Number(int minDigits, int maxDigits, int& value) {
        int n = 0;
        value = 0;
        while (IsDigit(Peek()) && n < maxDigits) {
            value = value * 10 + (Peek() - '0');
            ++_i;
            ++n;
        }
        // A longer run fails instead of being split: "123" read with at most 2 digits is refused,
        // not taken as 12 with 3 left over.
        return n >= minDigits && !IsDigit(Peek());
    }
    // Looks ahead without moving, so a caller can choose a form by the length of the number.
    size_t DigitRun() const {
        size_t n = 0;
        while (IsDigit(Peek(n))) ++n;
        return n;
    }
    // Empty when no letter follows; the name lookups then report no match.
    std::string_view Word() {
        size_t start = _i;
        while (IsAlpha(Peek())) ++_i;
        return _s.substr(start, _i - start);
    }
    /// One or more spaces.
    bool Spaces() {
        if (Peek() != ' ') return false;
        while (Peek() == ' ') ++_i;
        return true;
    }

private:
    std::string_view _s;
    size_t _i = 0;
};

// Raw numbers as read, not range-checked. Parts the text leaves out keep their zeros, and
// offsetTicks has meaning only with hasZone.
struct ParsedFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;  // ticks
    bool hasZone = false;
    int64_t offsetTicks = 0;
};

// "+08:00", "+0800" or "+08"; at most 14 hours.
bool ParseOffset(Cursor& c, int64_t& offsetTicks) {
    int sign = c.Eat('+') ? 1 : (c.Eat('-') ? -1 : 0);
    if (sign == 0) return false;
    int hours = 0, minutes = 0;
    // Four digits in a row mean the form without a colon: "0800" is read as 800 and split into 8
    // hours and 0 minutes. Otherwise exactly two hour digits are needed, so "+8" fails.
    size_t run = c.DigitRun();
    if (run == 4) {
        int both = 0;
        if (!c.Number(4, 4, both)) return false;
        hours = both / 100;
        minutes = both % 100;
    } else {
        if (!c.Number(2, 2, hours)) return false;
        if (c.Eat(':') && !c.Number(2, 2, minutes)) return false;
    }
    // The limit applies to the sum: "+14:00" is 840 minutes and passes, "+14:01" does not.
    if (minutes >= 60 || hours * 60 + minutes > 14 * 60) return false;
    // The sign covers hours and minutes together, so "-03:30" is -210 minutes.
    offsetTicks = sign * (int64_t(hours) * 60 + minutes) * TimeSpan::kTicksPerMinute;
    return true;
}

// "H:m", "H:m:s" or "H:m:s.fffffff" (',' also separates the fraction).
bool ParseTime(Cursor& c, ParsedFields& f) {
    if (!c.Number(1, 2, f.hour) || !c.Eat(':') || !c.Number(1, 2, f.minute)) return false;
    // Without a second colon the time ends after the minutes, and the seconds stay 0.
    if (!c.Eat(':')) return true;
    if (!c.Number(1, 2, f.second)) return false;
    if (c.Eat('.') || c.Eat(',')) {
        int digits = 0;
        int64_t fraction = 0;
        while (IsDigit(c.Peek())) {
            // Seven digits are one tick each. Further digits are consumed but dropped, which
            // truncates rather than rounds.
            if (digits < 7) {
                fraction = fraction * 10 + (c.Peek() - '0');
                ++digits;
            }
            c.Eat(c.Peek());
        }
        if (digits == 0) return false;
        // Scales a short fraction to ticks: ".5" is 5 after one digit and becomes 5,000,000, half
        // a second.
        for (int k = digits; k < 7; ++k) fraction *= 10;
        f.fraction = fraction;
    }
    return true;
}

// "yyyy-M-d[(T| )time[zone]]" or the same with '/'.
bool ParseNumeric(Cursor& c, ParsedFields& f) {
    if (!c.Number(4, 4, f.year)) return false;
    char separator = c.Peek();
    if (separator != '-' && separator != '/') return false;
    c.Eat(separator);
    // The second separator must equal the first, so "2024-01/02" is refused.
    if (!c.Number(1, 2, f.month) || !c.Eat(separator) || !c.Number(1, 2, f.day)) return false;
    if (c.AtEnd()) return true;
    if (!c.Eat('T') && !c.Eat(' ')) return false;
    if (!ParseTime(c, f)) return false;
    if (c.AtEnd()) return true;
    f.hasZone = true;
    // Z leaves offsetTicks at 0, which is UTC.
    if (c.Eat('Z') || c.Eat('z')) return c.AtEnd();
    return ParseOffset(c, f.offsetTicks) && c.AtEnd();
}

// Returns 1 to 12, or 0 for no match. Only the three-letter or the full name counts, so "Sept" is
// refused.
int MonthFromName(std::string_view name) {
    for (int m = 0; m < 12; ++m)
        if (EqualsIgnoreCase(name, std::string_view(kMonthNames[m]).substr(0, 3)) ||
            EqualsIgnoreCase(name, kMonthNames[m]))
            return m + 1;
    return 0;
}

// Returns -1 for no match, because 0 is Sunday.
int DayFromName(std::string_view name) {
    for (int d = 0; d < 7; ++d)
        if (EqualsIgnoreCase(name, std::string_view(kDayNames[d]).substr(0, 3)) ||
            EqualsIgnoreCase(name, kDayNames[d]))
            return d;
    return -1;
}

// "[ddd, ]d MMM yyyy H:m[:s] [zone]".
bool ParseRfc(Cursor& c, ParsedFields& f, int& weekday) {
    // Stays -1 when the text names no weekday; TryParse then skips its comparison with the date.
    weekday = -1;
    if (IsAlpha(c.Peek())) {
        weekday = DayFromName(c.Word());
        if (weekday < 0 || !c.Eat(',')) return false;
        // The result is ignored because the space after the comma is optional.
        c.Spaces();
    }
    if (!c.Number(1, 2, f.day) || !c.Spaces()) return false;
    f.month = MonthFromName(c.Word());
    if (f.month == 0 || !c.Spaces()) return false;
    // A time must follow the year here, while ParseNumeric also accepts a date alone.
    if (!c.Number(4, 4, f.year) || !c.Spaces()) return false;
    if (!ParseTime(c, f)) return false;
    if (c.AtEnd()) return true;
    if (!c.Spaces()) return false;
    f.hasZone = true;
    if (c.Peek() == '+' || c.Peek() == '-') return ParseOffset(c, f.offsetTicks) && c.AtEnd();
    std::string_view zone = c.Word();
    // Other zone names, such as "EST", fail the parse instead of being taken as UTC.
    bool universal = EqualsIgnoreCase(zone, "GMT") || EqualsIgnoreCase(zone, "UTC") ||
                     EqualsIgnoreCase(zone, "UT") || EqualsIgnoreCase(zone, "Z");
    return universal && c.AtEnd();
}

}  // namespace

// Construction -----------------------------------------------------------------------------------

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : _ticks(ClampTicks(ticks)), _kind(kind) {
    // The initializer has already clamped the ticks, so with asserts compiled out an outside count
    // becomes the nearest end of the range.
    assert(ticks >= 0 && ticks <= kMaxTicks && "ticks outside 0001-01-01 .. 9999-12-31");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : _kind(kind) {
    bool valid = ValidFields(year, month, day, hour, minute, second, millisecond);
    assert(valid && "date or time field out of range; use TryCreate for outside input");
    if (valid)
        _ticks = FieldsToTicks(year, month, day, hour, minute, second) +
                 int64_t(millisecond) * TimeSpan::kTicksPerMillisecond;
}

std::optional<DateTime> DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    // Checking first keeps the constructor's assert from firing on outside input.
    if (!ValidFields(year, month, day, hour, minute, second, millisecond)) return std::nullopt;
    return DateTime(year, month, day, hour, minute, second, millisecond, kind);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
    // Clamping must come before the multiplication: 10^12 seconds times 10^7 ticks would overflow
    // int64_t.
    seconds = std::clamp(seconds, kMinUnixSeconds, kMaxUnixSeconds);
    return DateTime(kUnixEpochTicks + seconds * kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
    // The extra 999 admits the last milliseconds of 9999-12-31 23:59:59.
    milliseconds = std::clamp(milliseconds, kMinUnixSeconds * 1000, kMaxUnixSeconds * 1000 + 999);
    return DateTime(kUnixEpochTicks + milliseconds * TimeSpan::kTicksPerMillisecond, DateTimeKind::Utc);
}

int64_t DateTime::ToUnixSeconds() const {
    // Only a Local value is converted. An unspecified one is read as UTC here, although
    // ToUniversalTime would read it as local time. FloorDiv then rounds times before 1970 down to
    // the earlier second.
    int64_t utc = _kind == DateTimeKind::Local ? ToUniversalTime()._ticks : _ticks;
    return FloorDiv(utc - kUnixEpochTicks, kTicksPerSecond);
}

int64_t DateTime::ToUnixMilliseconds() const {
    int64_t utc = _kind == DateTimeKind::Local ? ToUniversalTime()._ticks : _ticks;
    return FloorDiv(utc - kUnixEpochTicks, TimeSpan::kTicksPerMillisecond);
}

// Clock ------------------------------------------------------------------------------------------

void DateTime::SetClock(Clock clock) {
    // An empty clock brings the system clock back.
    g_clock = std::move(clock);
}

DateTime DateTime::UtcNow() {
    return DateTime(g_clock ? g_clock() : SystemUtcTicks(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::Today() {
    return Now().Date();
}

void DateTime::RefreshTimeZone() {
    // POSIX does not require localtime_r to look at the zone setting again, so a changed device
    // zone may go unnoticed until this call.
    tzset();
}

// Fields -----------------------------------------------------------------------------------------

bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
    // The 0 also makes ValidFields refuse every day of a bad month.
    if (month < 1 || month > 12) return 0;
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

void DateTime::GetDate(int& year, int& month, int& day) const {
    // Peels off 400-, 100-, 4- and 1-year blocks from the day number. For 2000-12-31 it is 730484:
    // y400 = 4 leaves 146096, y100 = 4 capped to 3 leaves 36524, y4 = 24 leaves 1460, and y1 = 4
    // capped to 3 leaves 365. The year is 1600 + 300 + 96 + 3 + 1 = 2000. Without the caps, the
    // last day of such a cycle would land in the following year.
    int n = int(_ticks / kTicksPerDay);
    int y400 = n / kDaysPer400Years;
    n -= y400 * kDaysPer400Years;
    int y100 = std::min(n / kDaysPer100Years, 3);  // the last day of a 400-year cycle
    n -= y100 * kDaysPer100Years;
    int y4 = n / kDaysPer4Years;
    n -= y4 * kDaysPer4Years;
    int y1 = std::min(n / 365, 3);  // the last day of a leap year
    n -= y1 * 365;
    year = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // The search stops at 12 at the latest, since n is below the year's length in days[12]. In the
    // example 335 <= 365 < 366 gives December, and 365 - 335 + 1 is day 31.
    int m = 1;
    while (n >= days[m]) ++m;
    month = m;
    day = n - days[m - 1] + 1;
}

int DateTime::Year() const {
    int y, m, d;
    GetDate(y, m, d);
    return y;
}

int DateTime::Month() const {
    int y, m, d;
    GetDate(y, m, d);
    return m;
}

int DateTime::Day() const {
    int y, m, d;
    GetDate(y, m, d);
    return d;
}

int DateTime::DayOfYear() const {
    int y, m, d;
    GetDate(y, m, d);
    return (IsLeapYear(y) ? kDaysToMonth366 : kDaysToMonth365)[m - 1] + d;
}

// Arithmetic -------------------------------------------------------------------------------------

DateTime DateTime::Add(TimeSpan span) const {
    int64_t result = 0;
    // Signed overflow is undefined in C++, so it has to be detected by the builtin and not by
    // looking at the sum afterwards.
    bool overflow = __builtin_add_overflow(_ticks, span.ticks(), &result);
    if (overflow || result < 0 || result > kMaxTicks) {
        assert(false && "date arithmetic beyond 0001-01-01 .. 9999-12-31");
        // A wrapped sum no longer shows the direction, so the span's sign picks the end of the
        // range.
        result = overflow ? (span.ticks() < 0 ? 0 : kMaxTicks) : ClampTicks(result);
    }
    // The kind is kept and no zone rule is applied: adding 24 hours to a Local value keeps the
    // wall-clock time even across a daylight change.
    return DateTime(result, _kind);
}

DateTime DateTime::AddMonths(int months) const {
    int y, m, d;
    GetDate(y, m, d);
    // Counts months from zero in 64 bits, so no value of months overflows. January 2024 minus 1 is
    // 24287, giving year 2023 with remainder 11, which is December.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    int64_t newYear = FloorDiv(total, 12);
    if (newYear < 1 || newYear > 9999) {
        assert(false && "date arithmetic beyond 0001-01-01 .. 9999-12-31");
        return DateTime(newYear < 1 ? 0 : kMaxTicks, _kind);
    }
    int newMonth = int(total - newYear * 12) + 1;
    // January 31 plus one month becomes February 28 or 29. Subtracting the month again does not
    // bring back the 31st.
    int newDay = std::min(d, DaysInMonth(int(newYear), newMonth));
    // The remainder carries the time of day over unchanged, down to the tick.
    return DateTime(FieldsToTicks(int(newYear), newMonth, newDay, 0, 0, 0) + _ticks % kTicksPerDay, _kind);
}

// Zones ------------------------------------------------------------------------------------------

DateTime DateTime::ToLocalTime() const {
    // An unspecified value is taken as UTC here, but as local time in ToUniversalTime, so
    // converting one is not neutral in either direction.
    if (_kind == DateTimeKind::Local) return *this;
    // The zone is looked up by whole second, but the shift is applied to the full ticks, so the
    // fraction survives.
    int64_t offset = OffsetAtInstant(FloorDiv(_ticks - kUnixEpochTicks, kTicksPerSecond)).seconds;
    return DateTime(ClampTicks(_ticks + offset * kTicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (_kind == DateTimeKind::Utc) return *this;
    int64_t offset = OffsetForWallTime(FloorDiv(_ticks - kUnixEpochTicks, kTicksPerSecond));
    return DateTime(ClampTicks(_ticks - offset * kTicksPerSecond), DateTimeKind::Utc);
}

TimeSpan DateTime::LocalOffset() const {
    int64_t seconds = FloorDiv(_ticks - kUnixEpochTicks, kTicksPerSecond);
    // A UTC value names one instant; any other kind is a wall time, whose offset has to be
    // searched for.
    int64_t offset =
        _kind == DateTimeKind::Utc ? OffsetAtInstant(seconds).seconds : OffsetForWallTime(seconds);
    return TimeSpan(offset * kTicksPerSecond);
}

// Formatting -------------------------------------------------------------------------------------

std::string DateTime::ToString(std::string_view format) const {
    if (format.empty()) format = "G";
    if (format.size() == 1) {
        // A single character is tried as a standard format first. An unlisted one, such as "H", is
        // logged and then works as a custom specifier.
        if (const char* standard = StandardPattern(format[0])) return FormatCustom(standard);
        log::Warn("date format \"{0}\" is not a standard format; read as a custom pattern", format);
    }
    return FormatCustom(format);
}

std::string DateTime::FormatCustom(std::string_view format) const {
    int year, month, day;
    GetDate(year, month, day);
    std::string out;
    out.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        // The length of a run of equal characters selects the width or form of the field.
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        int n = int(run);
        switch (c) {
            case 'y':
                // For 2005, "y" gives 5 and "yy" gives 05; longer runs write the full year padded
                // to the run's length.
                if (n <= 2)
                    AppendNumber(out, year % 100, n);
                else
                    AppendNumber(out, year, n);
                break;
            case 'M':
                if (n <= 2)
                    AppendNumber(out, month, n);
                else if (n == 3)
                    out.append(kMonthNames[month - 1], 3);
                else
                    out += kMonthNames[month - 1];
                break;
            case 'd':
                if (n <= 2)
                    AppendNumber(out, day, n);
                else if (n == 3)
                    out.append(kDayNames[int(DayOfWeek())], 3);
                else
                    out += kDayNames[int(DayOfWeek())];
                break;
            case 'h':
                // Hours 0 and 12 both show as 12.
                AppendNumber(out, Hour() % 12 == 0 ? 12 : Hour() % 12, std::min(n, 2));
                break;
            case 'H':
                AppendNumber(out, Hour(), std::min(n, 2));
                break;
            case 'm':
                AppendNumber(out, Minute(), std::min(n, 2));
                break;
            case 's':
                AppendNumber(out, Second(), std::min(n, 2));
                break;
            case 'f':
            case 'F': {
                int digits = std::min(n, 7);
                if (n > 7) log::Warn("date format \"{0}\": at most 7 fraction digits", format);
                int64_t fraction = _ticks % kTicksPerSecond;
                // Cuts the fraction to the wanted digits without rounding. AppendNumber restores
                // leading zeros: 0.05 s is 500,000 ticks, "fff" reduces it to 50 and writes "050".
                for (int k = digits; k < 7; ++k) fraction /= 10;
                std::string text;
                AppendNumber(text, fraction, digits);
                if (c == 'F') {
                    while (!text.empty() && text.back() == '0') text.pop_back();
                    // A whole second also drops the decimal point written before the fraction.
                    if (text.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += text;
                break;
            }
            case 't':
                out += n == 1 ? (Hour() < 12 ? "A" : "P") : (Hour() < 12 ? "AM" : "PM");
                break;
            case 'K':
                for (int k = 0; k < n; ++k) {
                    // An unspecified value writes nothing, so its text carries no zone and
                    // TryParse reads it back as having none.
                    if (_kind == DateTimeKind::Utc)
                        out += 'Z';
                    else if (_kind == DateTimeKind::Local)
                        AppendOffset(out, LocalOffset().ticks(), 3);
                }
                break;
            case 'z':
                AppendOffset(out, _kind == DateTimeKind::Utc ? 0 : LocalOffset().ticks(), std::min(n, 3));
                break;
            case '\'':
            case '"': {
                // Only the same quote character closes the text, so the other kind can stand
                // inside it. An unclosed quote runs to the end of the format.
                size_t k = i + 1;
                for (; k < format.size() && format[k] != c; ++k) {
                    if (format[k] == '\\' && k + 1 < format.size()) ++k;
                    out += format[k];
                }
                i = k + 1;  // past the closing quote
                // Skips the i += run below: for an empty pair of quotes run is 2, and adding it
                // would jump past text that follows.
                continue;
            }
            case '\\':
                // Handles one backslash at a time, so two in a row write one. A backslash at the
                // very end writes nothing.
                if (i + 1 < format.size()) out += format[i + 1];
                i += 2;
                continue;
            case '%':
                // "%d" is the custom specifier d alone, where "d" would be the standard short date.
                if (i + 1 < format.size() && format[i + 1] != '%')
                    out += FormatCustom(format.substr(i + 1, 1));
                // Only one character belongs to the percent sign, so "%dd" is two separate d
                // fields.
                i += 2;
                continue;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

// Parsing ----------------------------------------------------------------------------------------

bool DateTime::TryParse(std::string_view text, DateTime& out, DateTimeStyles styles) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    Cursor c(text);
    ParsedFields f;
    int weekday = -1;
    bool parsed = false;
    // Four leading digits are a year and select the numeric form; one or two digits, or a letter,
    // select the form with a month name. Other starts are refused. Every failure returns before
    // out is written.
    size_t leadingDigits = c.DigitRun();
    if (leadingDigits == 4)
        parsed = ParseNumeric(c, f);
    else if (leadingDigits == 1 || leadingDigits == 2 || IsAlpha(c.Peek()))
        parsed = ParseRfc(c, f, weekday);
    if (!parsed || !c.AtEnd()) return false;
    // Must come before FieldsToTicks, which indexes the month table without a check: the grammars
    // let a month such as 99 through.
    if (!ValidFields(f.year, f.month, f.day, f.hour, f.minute, f.second, 0)) return false;

    DateTime wall(FieldsToTicks(f.year, f.month, f.day, f.hour, f.minute, f.second) + f.fraction);
    // A weekday that contradicts the date fails the parse instead of being ignored.
    if (weekday >= 0 && int(wall.DayOfWeek()) != weekday) return false;
    if (!f.hasZone) {
        out = wall;
        return true;
    }
    // Offsets count east of UTC, so 10:00+08:00 is 02:00 UTC. The subtraction can leave the
    // supported range at its ends: 0001-01-01T00:00+08:00 would be negative and is refused.
    int64_t utc = wall._ticks - f.offsetTicks;
    if (utc < 0 || utc > kMaxTicks) return false;
    DateTime instant(utc, DateTimeKind::Utc);
    out = styles == DateTimeStyles::AdjustToUniversal ? instant : instant.ToLocalTime();
    return true;
}

}  // namespace engine
