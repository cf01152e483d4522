#pragma once
// Calendar dates and times of day in .NET ticks: 100 ns units since 0001-01-01 00:00:00 in the proleptic
// Gregorian calendar, from 0001-01-01 to 9999-12-31 23:59:59.9999999. Records and server texts carry
// dates in these units and forms, so values, formats and the parser follow .NET's DateTime.
//
// Local time is the device's time zone (the TZ rule of the C library, honouring `TZ`), applied with the
// offset in force at the date being converted, so summer and winter dates convert differently.
// `Now()` and `UtcNow()` read an injectable clock; tests install a fake one with `SetClock`.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time/TimeSpan.h"

namespace engine {

/// Whether a value is a universal time, a local time of the device's zone, or neither said.
enum class DateTimeKind { Unspecified, Utc, Local };

/// Sunday = 0 … Saturday = 6, as in .NET.
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

/// How `TryParse` treats a text that names its zone (Z, GMT, UTC or an offset).
enum class DateTimeStyles {
    AdjustToLocal,      ///< the instant converted to local time, Kind Local (.NET's default)
    AdjustToUniversal,  ///< the instant as universal time, Kind Utc
};

/// A value type; comparisons and differences look at ticks only, never at the kind (as in .NET).
class DateTime {
public:
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;      ///< 9999-12-31 23:59:59.9999999
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  ///< 1970-01-01 00:00:00

    /// 0001-01-01 00:00:00, Unspecified.
    constexpr DateTime() = default;
    /// Ticks outside 0..kMaxTicks are a programming error: asserted, then clamped.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    /// Fields as on a calendar (month 1..12, day 1..days of the month, hour 0..23). Invalid fields are a
    /// programming error: asserted, then the result is 0001-01-01. Use `TryCreate` for outside input.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    /// The value for these fields, or nothing when any is out of range (Feb 30, hour 24, second 60, ...).
    static std::optional<DateTime> TryCreate(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0, int millisecond = 0,
                                             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(kMaxTicks); }
    /// Kind Utc. Values outside the calendar range clamp to its ends.
    static DateTime FromUnixSeconds(int64_t seconds);
    static DateTime FromUnixMilliseconds(int64_t milliseconds);
    /// Seconds (or milliseconds) since 1970-01-01 00:00 UTC, floored; a Local value is converted first,
    /// an Unspecified one is read as universal time.
    int64_t ToUnixSeconds() const;
    int64_t ToUnixMilliseconds() const;

    // Clock ---------------------------------------------------------------------------------------
    /// Returns the current universal time in ticks.
    using Clock = std::function<int64_t()>;
    /// Replaces the clock behind Now/UtcNow/Today; an empty clock restores the system clock. Main thread.
    static void SetClock(Clock clock);
    static DateTime UtcNow();
    /// UtcNow converted to local time.
    static DateTime Now();
    /// Now's date at midnight, Kind Local.
    static DateTime Today();
    /// Re-reads the device's time-zone rule (after `TZ` changed or the device moved zones).
    static void RefreshTimeZone();

    // Fields --------------------------------------------------------------------------------------
    constexpr int64_t ticks() const { return _ticks; }
    constexpr DateTimeKind kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int(_ticks / TimeSpan::kTicksPerHour % 24); }
    int Minute() const { return int(_ticks / TimeSpan::kTicksPerMinute % 60); }
    int Second() const { return int(_ticks / TimeSpan::kTicksPerSecond % 60); }
    int Millisecond() const { return int(_ticks / TimeSpan::kTicksPerMillisecond % 1000); }
    engine::DayOfWeek DayOfWeek() const {
        return engine::DayOfWeek((_ticks / TimeSpan::kTicksPerDay + 1) % 7);
    }
    /// 1..366.
    int DayOfYear() const;
    /// The same day at 00:00, same kind.
    DateTime Date() const { return DateTime(_ticks - _ticks % TimeSpan::kTicksPerDay, _kind); }
    TimeSpan TimeOfDay() const { return TimeSpan(_ticks % TimeSpan::kTicksPerDay); }
    static bool IsLeapYear(int year);
    /// 28..31; 0 for a month outside 1..12.
    static int DaysInMonth(int year, int month);

    // Arithmetic ----------------------------------------------------------------------------------
    // Results beyond the calendar range are a programming error: asserted, then clamped. The kind is kept.
    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(int64_t ticks) const { return Add(TimeSpan(ticks)); }
    /// Fractions are kept to the nearest tick.
    DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
    DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
    DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
    DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
    DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
    /// Calendar months; the day is cut to the target month's length (Jan 31 + 1 month = Feb 28 or 29).
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const { return AddMonths(years * 12); }

    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return Add(-span); }
    TimeSpan operator-(const DateTime& other) const { return TimeSpan(_ticks - other._ticks); }
    bool operator==(const DateTime& other) const { return _ticks == other._ticks; }
    std::strong_ordering operator<=>(const DateTime& other) const { return _ticks <=> other._ticks; }

    // Zones ---------------------------------------------------------------------------------------
    /// Local time of the device's zone at this instant. A Local value is returned as it is; an Unspecified
    /// one is read as universal time (as in .NET).
    DateTime ToLocalTime() const;
    /// Universal time. A Utc value is returned as it is; an Unspecified one is read as local time. A local
    /// time that occurs twice (clocks going back) or never (clocks going forward) is read with the
    /// zone's standard-time offset.
    DateTime ToUniversalTime() const;
    /// Local minus universal time of the device's zone at this value: a Utc value is an instant, a Local or
    /// Unspecified one a local wall-clock time resolved as in ToUniversalTime (as .NET's "zzz" reads it).
    TimeSpan LocalOffset() const;

    // Text ----------------------------------------------------------------------------------------
    /// Formats in the invariant culture. Standard one-letter formats:
    ///   "R"/"r"  RFC 1123, "Tue, 22 Dec 2026 08:05:09 GMT". The value is written as it is, not converted
    ///            (as .NET does for DateTime): call ToUniversalTime() first for a local value.
    ///   "o"/"O"  round trip, "2026-12-22T08:05:09.0000000Z" (zone part by kind, like "K")
    ///   "s"      sortable, "2026-12-22T08:05:09"
    ///   "u"      universal sortable, "2026-12-22 08:05:09Z" (written as it is, like "R")
    ///   the invariant culture's "d" MM/dd/yyyy, "D" dddd, dd MMMM yyyy, "t" HH:mm, "T" HH:mm:ss,
    ///   "g", "G", "f", "F" (date and time), "M" MMMM dd, "Y" yyyy MMMM; "" is "G"
    /// Any other single letter is logged and read as a custom pattern (write "%K" for the specifier alone).
    /// Any other text is a custom pattern: yyyy yyy yy y, MMMM MMM MM M, dddd ddd dd d, HH H, hh h, mm m,
    /// ss s, f…fffffff and F…FFFFFFF (fractions; F drops trailing zeros), tt t (AM/PM), K (Z, an offset or
    /// nothing by kind), zzz zz z (offset; +00:00 for a Utc value), ':' and '/' as themselves, '…' or "…"
    /// literal text, \c a literal character, %c a single specifier alone. Other characters are copied.
    std::string ToString(std::string_view format) const;
    /// "yyyy-MM-dd HH:mm:ss".
    std::string ToString() const { return ToString("yyyy-MM-dd HH:mm:ss"); }

    /// Reads a date written in one of these forms (surrounding white space allowed):
    ///   ISO 8601    "2026-12-22", "2026-12-22T08:05", "2026-12-22T08:05:09", with 'T' or one space, with
    ///               fractional seconds ".5" to 7 digits (further digits are ignored), and optionally "Z"
    ///               or an offset "+08:00", "+0800", "+08"
    ///   slashes     "2026/12/22", "2026/12/22 08:05:09" (also with a fraction or a zone, as above)
    ///   RFC 1123    "Tue, 22 Dec 2026 08:05:09 GMT" (also "UTC", "UT", "Z" or an offset; the weekday may be
    ///               left out but, when given, must match the date; month names in any case)
    /// Month, day, hour, minute and second may be written with one digit; the year always has four.
    /// Returns false and leaves `out` alone for anything else: fields out of range (month 13, Feb 30,
    /// hour 24, second 60), a wrong weekday, trailing text, day-first or two-digit-year forms.
    /// A text without a zone gives Kind Unspecified with the fields as written; one with a zone gives the
    /// instant adjusted as `styles` says.
    static bool TryParse(std::string_view text, DateTime& out,
                         DateTimeStyles styles = DateTimeStyles::AdjustToLocal);

private:
    std::string FormatCustom(std::string_view pattern) const;
    void GetDate(int& year, int& month, int& day) const;
    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

}  // namespace engine
