/*
 * Checks the engine's calendar value and its parser and formatter against fixed tables of dates,
 * ticks and texts. A tick is 100 ns, counted from 1 January of year 1, and each value also carries
 * a kind: universal, local or unspecified. Tests whose result depends on the time zone or the
 * clock run in a fixture that sets the process-wide zone for the test and puts it back afterwards.
 * Plain tests use arithmetic that holds in any zone. Most tests loop over a table and print the
 * failing row's input, so a new case usually needs just one more row.
 */
#include "engine/time/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace engine;

namespace {

// Runs a test under a given time zone and restores the previous one afterwards.
class DateTimeZoneTest : public ::testing::Test {
protected:
    // The variable is set before the refresh, so that the refresh already runs with the new zone
    // in the environment. A test may call this again halfway through to change zones.
    void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        DateTime::RefreshTimeZone();
    }
    void SetUp() override {
        // The text is copied into a string because a later setenv may invalidate the pointer that
        // getenv returned. The flag is kept apart from the text since an unset TZ and an empty one
        // mean different things to the C library.
        const char* old = std::getenv("TZ");
        _hadZone = old != nullptr;
        if (old) _oldZone = old;
    }
    // Runs even when an assertion ended the test early, so a zone never leaks into the next test.
    void TearDown() override {
        if (_hadZone)
            setenv("TZ", _oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        DateTime::RefreshTimeZone();
        // A test's clock may capture its local variables by reference, and those are gone by now,
        // so it has to be uninstalled here.
        DateTime::SetClock(nullptr);
    }

private:
    bool _hadZone = false;
    std::string _oldZone;
};

// The fixed 0 is the millisecond; leaving out the time gives midnight.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, 0, DateTimeKind::Utc);
}
DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, 0, DateTimeKind::Local);
}

}  // namespace

// The expected numbers are written out rather than computed with the class under test. For
// example, 1970-01-01 is 719162 days after the start, and 719162 × 864,000,000,000 ticks gives
// 621355968000000000. In the last row 999 ms plus 9999 ticks makes 9,999,999 ticks, one short of a
// full second, which is the very last value allowed.
TEST(DateTime, TicksOfKnownDates) {
    struct Case {
        DateTime date;
        int64_t ticks;
    } cases[] = {
        {DateTime(1, 1, 1), 0},
        {DateTime(1970, 1, 1), 621355968000000000},
        {DateTime(2000, 1, 1), 630822816000000000},
        {DateTime(2024, 2, 29), 638447616000000000},
        {DateTime(2026, 12, 22, 8, 5, 9), 639335235090000000},
        {DateTime(9999, 12, 31, 23, 59, 59, 999) + TimeSpan(9999), DateTime::kMaxTicks},
    };
    for (const Case& c : cases) EXPECT_EQ(c.date.ticks(), c.ticks) << c.date.ToString();
}

// Every day of the calendar: fields read back from ticks build the same ticks, and each day follows
// the previous one by exactly one calendar step.
TEST(DateTime, EveryDayRoundTripsThroughItsFields) {
    // The largest value lies within 31 December 9999, so the division drops the time of day and
    // gives that day's index; the loop therefore includes it.
    int64_t lastDay = DateTime::kMaxTicks / TimeSpan::kTicksPerDay;
    int year = 1, month = 1, day = 1;
    for (int64_t n = 0; n <= lastDay; ++n) {
        DateTime d(n * TimeSpan::kTicksPerDay);
        // ASSERT ends the test at the first wrong day; with EXPECT one slip could report millions
        // of failures.
        ASSERT_EQ(d.Year(), year) << n;
        ASSERT_EQ(d.Month(), month) << n;
        ASSERT_EQ(d.Day(), day) << n;
        // The expected date is counted forward by hand and never read back from the value under
        // test. Only the month length comes from the class.
        if (++day > DateTime::DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) month = 1, ++year;
        }
    }
    // The step after 31 December 9999 carries into year 10000, so this also proves that the loop
    // reached the last day.
    EXPECT_EQ(year, 10000);
}

TEST(DateTime, CalendarFields) {
    DateTime d(2026, 12, 22, 20, 5, 9, 123);
    EXPECT_EQ(d.DayOfWeek(), DayOfWeek::Tuesday);
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime(2000, 2, 29).DayOfWeek(), DayOfWeek::Tuesday);
    // 334 days lie before December in a common year, and 334 + 22 = 356.
    EXPECT_EQ(d.DayOfYear(), 356);
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366);
    EXPECT_EQ(d.Date(), DateTime(2026, 12, 22));
    EXPECT_EQ(d.TimeOfDay(), TimeSpan(0, 20, 5, 9, 123));
    EXPECT_EQ(d.Millisecond(), 123);
    // 1900 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
    EXPECT_FALSE(DateTime::TryCreate(2026, 2, 29));
    EXPECT_FALSE(DateTime::TryCreate(2026, 1, 1, 24));
    EXPECT_FALSE(DateTime::TryCreate(0, 1, 1));
    EXPECT_TRUE(DateTime::TryCreate(2024, 2, 29));
}

// AddMonths keeps the day where the target month has it and otherwise takes that month's last day:
// 31 January plus one month is 28 February in 2026 but 29 February in 2024. Steps back cross years
// too: 13 months before January 2026 is December 2024.
TEST(DateTime, ArithmeticKeepsKindAndCutsMonthEnds) {
    struct Case {
        DateTime from;
        int months;
        DateTime expected;
    } cases[] = {
        {DateTime(2026, 1, 31, 7, 30), 1, DateTime(2026, 2, 28, 7, 30)},
        {DateTime(2024, 1, 31), 1, DateTime(2024, 2, 29)},
        {DateTime(2024, 2, 29), 12, DateTime(2025, 2, 28)},
        {DateTime(2024, 3, 31), -1, DateTime(2024, 2, 29)},
        {DateTime(2026, 12, 15), 1, DateTime(2027, 1, 15)},
        {DateTime(2026, 1, 15), -13, DateTime(2024, 12, 15)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.from.AddMonths(c.months), c.expected) << c.from.ToString();

    DateTime local = Local(2026, 12, 31, 23, 59, 59);
    EXPECT_EQ(local.AddSeconds(1), Local(2027, 1, 1));
    EXPECT_EQ(local.AddSeconds(1).kind(), DateTimeKind::Local);
    // The 365 days back stay clear of any 29 February, so the same calendar day comes out one year
    // earlier.
    EXPECT_EQ(local.AddDays(-365), Local(2025, 12, 31, 23, 59, 59));
    // Fractions of a day count: half a day is 12 hours, which takes 23:59:59 to 11:59:59 on the
    // next day.
    EXPECT_EQ(local.AddDays(0.5), Local(2027, 1, 1, 11, 59, 59));
    EXPECT_EQ((Utc(2026, 3, 1) - Utc(2026, 2, 1)).Days(), 28);
    EXPECT_LT(Utc(2026, 3, 1), Utc(2026, 3, 1).AddTicks(1));
}

TEST(DateTime, UnixTimeFloorsBeforeTheEpoch) {
    EXPECT_EQ(DateTime::FromUnixSeconds(0), Utc(1970, 1, 1));
    EXPECT_EQ(DateTime::FromUnixSeconds(0).kind(), DateTimeKind::Utc);
    // 20812 days × 86400 s plus 29109 s for 08:05:09 makes 1798185909 s.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(1798185909000), Utc(2026, 12, 25, 8, 5, 9));
    EXPECT_EQ(Utc(2026, 12, 25, 8, 5, 9).ToUnixMilliseconds(), 1798185909000);
    // This moment is half a second before the epoch. Cutting -0.5 toward zero would give 0, the
    // same second as the epoch itself; rounding down gives -1.
    EXPECT_EQ(Utc(1969, 12, 31, 23, 59, 59).AddMilliseconds(500).ToUnixSeconds(), -1);
}

TEST_F(DateTimeZoneTest, LocalTimeFollowsTheZoneRuleOfTheDate) {
    UseZone("Asia/Shanghai");
    EXPECT_EQ(Utc(2026, 12, 17, 7, 59, 49).ToLocalTime(), Local(2026, 12, 17, 15, 59, 49));
    EXPECT_EQ(Utc(2026, 12, 17, 7, 59, 49).ToLocalTime().kind(), DateTimeKind::Local);
    // Adding eight hours to 20:00 carries through day, month and year at once.
    EXPECT_EQ(Utc(2026, 12, 31, 20).ToLocalTime(), Local(2027, 1, 1, 4));
    // China kept summer time from 1986 to 1991.
    EXPECT_EQ(Utc(1988, 7, 1).ToLocalTime(), Local(1988, 7, 1, 9));
    EXPECT_EQ(Local(2026, 12, 17, 15, 59, 49).ToUniversalTime(), Utc(2026, 12, 17, 7, 59, 49));

    // The second zone has an offset that changes within the year, so a conversion using one fixed
    // offset would fail some of these rows.
    UseZone("America/New_York");
    struct Case {
        DateTime utc, local;
    } cases[] = {
        {Utc(2026, 1, 15, 12), Local(2026, 1, 15, 7)},               // winter, UTC-5
        {Utc(2026, 7, 15, 12), Local(2026, 7, 15, 8)},               // summer, UTC-4
        {Utc(2026, 3, 8, 6, 59, 59), Local(2026, 3, 8, 1, 59, 59)},  // the last second before the change
        {Utc(2026, 3, 8, 7), Local(2026, 3, 8, 3)},                  // clocks jump from 02:00 to 03:00
        {Utc(2026, 11, 1, 5, 30), Local(2026, 11, 1, 1, 30)},        // 01:30 summer time...
        {Utc(2026, 11, 1, 6, 30), Local(2026, 11, 1, 1, 30)},        // ...and 01:30 again in winter time
    };
    for (const Case& c : cases) EXPECT_EQ(c.utc.ToLocalTime(), c.local) << c.utc.ToString();
    // Wall times that occur twice or never are read in standard time.
    EXPECT_EQ(Local(2026, 11, 1, 1, 30).ToUniversalTime(), Utc(2026, 11, 1, 6, 30));
    // 02:30 was skipped that night. Read at UTC-5 it is 07:30 universal, which would turn back
    // into 03:30, so such a time does not survive a round trip.
    EXPECT_EQ(Local(2026, 3, 8, 2, 30).ToUniversalTime(), Utc(2026, 3, 8, 7, 30));
    EXPECT_EQ(Local(2026, 7, 15, 8).ToUniversalTime(), Utc(2026, 7, 15, 12));
    // The offset is local minus universal time, hence negative west of Greenwich.
    EXPECT_EQ(Local(2026, 7, 15, 8).LocalOffset(), TimeSpan(0, -4, 0, 0));
    // Unspecified values: universal time for ToLocalTime, local time for ToUniversalTime.
    EXPECT_EQ(DateTime(2026, 1, 15, 12).ToLocalTime(), Local(2026, 1, 15, 7));
    EXPECT_EQ(DateTime(2026, 1, 15, 7).ToUniversalTime(), Utc(2026, 1, 15, 12));
}

TEST_F(DateTimeZoneTest, NowAndTodayReadTheInstalledClock) {
    UseZone("Asia/Shanghai");
    int64_t fake = Utc(2026, 12, 17, 20, 0, 1).ticks();
    // The clock returns universal ticks and captures the variable by reference, so changing it
    // moves the time without installing a new clock.
    DateTime::SetClock([&] { return fake; });
    EXPECT_EQ(DateTime::UtcNow(), Utc(2026, 12, 17, 20, 0, 1));
    EXPECT_EQ(DateTime::Now(), Local(2026, 12, 18, 4, 0, 1));
    // Today is midnight of the local date: at 20:00 universal on the 17th, Shanghai already has
    // the 18th.
    EXPECT_EQ(DateTime::Today(), Local(2026, 12, 18));
    // One hour more takes local time from 04:00 to 05:00, which shows that the clock is asked
    // again and no earlier reading is kept.
    fake += TimeSpan::kTicksPerHour;
    EXPECT_EQ(DateTime::Now().Hour(), 5);
}

TEST_F(DateTimeZoneTest, Formats) {
    UseZone("Asia/Shanghai");
    // 1234567 ticks are 0.1234567 s, so every fraction digit differs and a pattern that cuts at
    // the wrong place shows up.
    DateTime afternoon = DateTime(2026, 3, 7, 14, 5, 9).AddTicks(1234567);
    DateTime midnight(2009, 11, 2, 0, 0, 0);
    // A single letter picks a whole layout, as "s" does, so a lone custom letter is marked with a
    // percent sign: "%d" gives just the day, 7. Quotes and the backslash make letters literal.
    // Capital F drops trailing zeros, and with no digits left the point goes too, so "ss.FFF"
    // gives "09". The zone letters depend on the kind: K writes Z for universal time, the offset
    // for local time and nothing for unspecified.
    struct Case {
        DateTime value;
        const char* format;
        const char* expected;
    } cases[] = {
        {afternoon, "yyyy-MM-dd HH:mm:ss", "2026-03-07 14:05:09"},
        {afternoon, "yyyy/MM/dd", "2026/03/07"},
        {afternoon, "MM-dd", "03-07"},
        {afternoon, "HH:mm:ss", "14:05:09"},
        {afternoon, "M/d/yy h:m:s tt", "3/7/26 2:5:9 PM"},
        {afternoon, "ddd, dd MMM yyyy", "Sat, 07 Mar 2026"},
        {afternoon, "dddd d MMMM", "Saturday 7 March"},
        {afternoon, "fff|fffffff|FFFFFFF|f", "123|1234567|1234567|1"},
        {afternoon.Date().AddSeconds(9), "ss.FFF", "09"},
        {afternoon, "'Day' d \\H H", "Day 7 H 14"},
        {afternoon, "%d|%M", "7|3"},
        {afternoon, "yyyy年MM月dd日", "2026年03月07日"},
        {afternoon, "t", "14:05"},
        {afternoon, "s", "2026-03-07T14:05:09"},
        {midnight, "h tt t", "12 AM A"},
        {midnight, "y|yy|yyy|yyyyy", "9|09|2009|02009"},
        {Utc(2026, 12, 22, 8, 5, 9), "R", "Tue, 22 Dec 2026 08:05:09 GMT"},
        {Utc(2026, 12, 22, 8, 5, 9), "r", "Tue, 22 Dec 2026 08:05:09 GMT"},
        {Utc(2026, 12, 22, 8, 5, 9), "u", "2026-12-22 08:05:09Z"},
        {Utc(2026, 12, 22, 8, 5, 9), "o", "2026-12-22T08:05:09.0000000Z"},
        {Utc(2026, 12, 22, 8, 5, 9), "zzz|K", "+00:00|Z"},
        {Local(2026, 12, 22, 16, 5, 9), "zzz|zz|z|K", "+08:00|+08|+8|+08:00"},
        {DateTime(2026, 12, 22), "%K", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToString(c.format), c.expected) << c.format;
    // Without a format the fraction is left out.
    EXPECT_EQ(afternoon.ToString(), "2026-03-07 14:05:09");
}

TEST_F(DateTimeZoneTest, ParserReadsTheSupportedForms) {
    UseZone("Asia/Shanghai");
    // A text without a zone keeps its fields and stays unspecified. One with an offset has it
    // subtracted: 00:30 on the 23rd at +08:00 is 16:30 on the 22nd. Fraction digits past the
    // seventh are cut, not rounded: .123456789 gives 1234567 ticks, where rounding would give
    // 1234568.
    struct Case {
        const char* text;
        DateTime expected;
        DateTimeKind kind;
    } cases[] = {
        {"2026-12-22", DateTime(2026, 12, 22), DateTimeKind::Unspecified},
        {"2026-12-22T08:05:09", DateTime(2026, 12, 22, 8, 5, 9), DateTimeKind::Unspecified},
        {"2026-12-22 08:05:09", DateTime(2026, 12, 22, 8, 5, 9), DateTimeKind::Unspecified},
        {"2026-12-22T08:05", DateTime(2026, 12, 22, 8, 5), DateTimeKind::Unspecified},
        {"2026/12/22 08:05:09", DateTime(2026, 12, 22, 8, 5, 9), DateTimeKind::Unspecified},
        {"2026/12/22", DateTime(2026, 12, 22), DateTimeKind::Unspecified},
        {"2026/1/5 8:05:09", DateTime(2026, 1, 5, 8, 5, 9), DateTimeKind::Unspecified},
        {"  2024-02-29  ", DateTime(2024, 2, 29), DateTimeKind::Unspecified},
        {"2026-12-22T08:05:09Z", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"2026-12-22T08:05:09.5Z", Utc(2026, 12, 22, 8, 5, 9).AddMilliseconds(500), DateTimeKind::Utc},
        {"2026-12-22T08:05:09.123456789Z", Utc(2026, 12, 22, 8, 5, 9).AddTicks(1234567), DateTimeKind::Utc},
        {"2026-12-22T16:05:09+08:00", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"2026-12-22T03:05:09-0500", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"2026-12-22 16:05:09+08", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"2026-12-23T00:30:00+08:00", Utc(2026, 12, 22, 16, 30), DateTimeKind::Utc},
        {"Tue, 22 Dec 2026 08:05:09 GMT", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"Tue, 22 Dec 2026 08:05:09 UTC", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"tue, 22 DEC 2026 08:05:09 gmt", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"22 Dec 2026 08:05:09 GMT", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"Tue, 22 Dec 2026 16:05:09 +0800", Utc(2026, 12, 22, 8, 5, 9), DateTimeKind::Utc},
        {"Tue, 22 Dec 2026 08:05:09", DateTime(2026, 12, 22, 8, 5, 9), DateTimeKind::Unspecified},
    };
    for (const Case& c : cases) {
        DateTime out;
        ASSERT_TRUE(DateTime::TryParse(c.text, out, DateTimeStyles::AdjustToUniversal)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(out.kind(), c.kind) << c.text;
    }
    // By default a text that names its zone becomes local time.
    DateTime local;
    ASSERT_TRUE(DateTime::TryParse("Thu, 17 Dec 2026 07:59:49 GMT", local));
    EXPECT_EQ(local, Local(2026, 12, 17, 15, 59, 49));
    EXPECT_EQ(local.kind(), DateTimeKind::Local);
}

TEST(DateTime, ParserRejectsRatherThanGuesses) {
    // Some of these look valid field by field. 22 December 2026 is a Tuesday, so "Wed" contradicts
    // the date, and midnight of 1 January in year 1 at +01:00 would fall an hour before the first
    // value that exists.
    const char* rejected[] = {
        "",
        "   ",
        "2026-13-01",
        "2026-00-10",
        "2026-02-30",
        "2025-02-29",
        "2026-12-22 24:00:00",
        "2026-12-22 23:60:00",
        "2026-12-22 23:59:60",
        "2026-12-22T08:05:09Zjunk",
        "2026-12-22 08:05:09 x",
        "2026-12-22T",
        "2026-12-22T08",
        "2026-12-22T08:05:09.Z",
        "2026-12/22",
        "2026-012-22",
        "12026-01-01",
        "26-12-22",
        "22/12/2026",
        "12/22/2026",
        "0000-01-01",
        "0001-01-01T00:00:00+01:00",
        "2026-12-22T08:05:09+15:00",
        "2026-12-22T08:05:09+08:60",
        "Wed, 22 Dec 2026 08:05:09 GMT",
        "Tue, 22 Foo 2026 08:05:09 GMT",
        "Tue, 32 Dec 2026 08:05:09 GMT",
        "Tue, 22 Dec 26 08:05:09 GMT",
        "Tue, 22 Dec 2026 08:05:09 GMT+0800",
        "Tue, 22 Dec 2026 08:05:09 CET",
        "Tuesday",
    };
    for (const char* text : rejected) {
        // Starts from a recognisable date so that any write by a failing parse is noticed.
        DateTime out(2000, 1, 1);
        EXPECT_FALSE(DateTime::TryParse(text, out)) << text;
        EXPECT_EQ(out, DateTime(2000, 1, 1)) << "left alone on failure: " << text;
    }
}
