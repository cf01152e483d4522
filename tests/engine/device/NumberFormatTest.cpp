/*
 * Checks the conversion of numbers to text: zero-padded integers, fixed decimals, hundredths held
 * as integers, grouping and currency. Each test runs a table of inputs against exact strings, so
 * rounding, the place of the sign and the separators are pinned character by character.
 */
#include "engine/device/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

// `digits` is a minimum that leaves the sign out: -5 with 2 gives "-05", while 123 stays whole.
// The smallest int64_t is included because its magnitude does not fit the type, so plain negation
// would overflow.
TEST(NumberFormat, DigitsPadsAndKeepsTheSign) {
    struct Case {
        int64_t value;
        int digits;
        const char* expected;
    } cases[] = {
        {7, 2, "07"},   {0, 2, "00"},
        {59, 2, "59"},  {123, 2, "123"},
        {-5, 2, "-05"}, {-123, 2, "-123"},
        {42, 0, "42"},  {std::numeric_limits<int64_t>::min(), 2, "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::Digits(c.value, c.digits), c.expected) << c.value;
}

TEST(NumberFormat, FixedRoundsTheWrittenNumberHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {37.5, 1, "37.5"},
        {12.34, 2, "12.34"},
        {1234 / 100.0, 2, "12.34"},
        {1234 / 100.0f, 2, "12.34"},  // a float amount, as screens count them up
        {0.36, 2, "0.36"},
        {2.675, 2, "2.68"},  // the double lies just below 2.675; the written number rounds up
        {1.005, 2, "1.01"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {0.005, 2, "0.01"},
        {0.004999, 2, "0.00"},
        {9.995, 2, "10.00"},
        {99.96, 1, "100.0"},
        {-0.001, 2, "0.00"},  // no minus sign on a zero result
        {-0.0, 1, "0.0"},
        {0, 2, "0.00"},
        {1e-300, 2, "0.00"},
        {123456789.0, 0, "123456789"},
        {1e20, 1, "100000000000000000000.0"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {std::nan(""), 2, "NaN"},
        {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
    };
    // Rounding happens once, on the first dropped digit: 0.004999 gives "0.00", whereas going
    // through 0.005 would give "0.01". A carry may lengthen the number, as 9.995 becomes "10.00".
    // Large values are written out without an exponent, and 2.5 and -2.5 both move away from zero.
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::Fixed(c.value, c.decimals), c.expected) << c.value;
}

// The last two digits form the fraction. For -5 the sign needs care, since integer division by 100
// gives 0 and loses it; the expected text is "-0.05".
TEST(NumberFormat, HundredthsAreExact) {
    struct Case {
        int64_t fen;
        const char* expected;
    } cases[] = {{1234, "12.34"}, {5, "0.05"},   {0, "0.00"},
                 {-150, "-1.50"}, {-5, "-0.05"}, {100000, "1000.00"}};
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::Hundredths(c.fen), c.expected) << c.fen;
}

TEST(NumberFormat, CurrencyFollowsTheCulture) {
    struct Case {
        double value;
        const char* culture;
        const char* expected;
    } cases[] = {
        {1234.5, "zh-CN", "¥1,234.50"},
        {1234.5, "zh_TW", "¥1,234.50"},
        {1234.5, "en-US", "$1,234.50"},
        {0.3, "en", "$0.30"},
        {-1234567.891, "zh-CN", "-¥1,234,567.89"},
        {999.999, "en-US", "$1,000.00"},
        {12.5, "fr-FR", "¤12.50"},
    };
    // The minus sign stands before the symbol, the culture may be written with "-" or "_" or
    // without a region, and an unlisted one gets the neutral "¤". Rounding comes before grouping:
    // 999.999 becomes 1000.00 and then "1,000.00".
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::Currency(c.value, c.culture), c.expected) << c.culture;
    // The integer amount takes the same layout: 123450 hundredths are 1234.50.
    EXPECT_EQ(NumberFormat::CurrencyHundredths(123450, "zh-CN"), "¥1,234.50");
    EXPECT_EQ(NumberFormat::CurrencyHundredths(-36, "en-US"), "-$0.36");
    EXPECT_EQ(NumberFormat::Grouped(1234567.5, 2), "1,234,567.50");
    // Three digits or fewer get no separator, and zero decimals leave no point.
    EXPECT_EQ(NumberFormat::Grouped(123, 0), "123");
}
