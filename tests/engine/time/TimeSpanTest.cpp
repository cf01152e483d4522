/*
 * Checks how a signed length of time splits into components, converts to fractional totals and is
 * built from fractional units.
 */
#include "engine/time/TimeSpan.h"

#include <gtest/gtest.h>

using namespace engine;

// Each part is what remains after the larger ones and carries the sign: -90 minutes reads as -1
// hour and -30 minutes, and a single negative tick gives zero everywhere.
TEST(TimeSpan, ComponentsTruncateTowardZeroWithTheSign) {
    struct Case {
        TimeSpan span;
        int days, hours, minutes, seconds, milliseconds;
    } cases[] = {
        {TimeSpan(1, 2, 3, 4, 5), 1, 2, 3, 4, 5},
        {TimeSpan(0, 25, 0, 0), 1, 1, 0, 0, 0},
        {TimeSpan(0, 0, -90, 0), 0, -1, -30, 0, 0},
        {TimeSpan(0, 0, 0, 3661), 0, 1, 1, 1, 0},
        {TimeSpan(-1), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.span.Days(), c.days) << c.span.ticks();
        EXPECT_EQ(c.span.Hours(), c.hours) << c.span.ticks();
        EXPECT_EQ(c.span.Minutes(), c.minutes) << c.span.ticks();
        EXPECT_EQ(c.span.Seconds(), c.seconds) << c.span.ticks();
        EXPECT_EQ(c.span.Milliseconds(), c.milliseconds) << c.span.ticks();
    }
}

TEST(TimeSpan, TotalsAndFractionalConstruction) {
    EXPECT_DOUBLE_EQ(TimeSpan(0, 1, 30, 0).TotalHours(), 1.5);
    EXPECT_DOUBLE_EQ(TimeSpan(0, 0, 0, -90).TotalMinutes(), -1.5);
    EXPECT_EQ(TimeSpan::FromSeconds(1.5).ticks(), 15'000'000);
    // A millisecond has 10,000 ticks, so this is half a tick.
    EXPECT_EQ(TimeSpan::FromMilliseconds(0.00005).ticks(), 1);  // rounded to the nearest tick
    EXPECT_EQ(TimeSpan::FromDays(1), TimeSpan(1, 0, 0, 0));
    EXPECT_EQ(TimeSpan::FromHours(1) - TimeSpan::FromMinutes(30), TimeSpan::FromMinutes(30));
}
