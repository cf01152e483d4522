// The C-library replacements of floating-point to_chars/from_chars (used where the standard library
// lacks them) against the standard library's own results.
#include "engine/CharConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Without a format, to_chars writes the shortest text that reads back as the same value. For a
// double that is at most 24 characters, so 64 bytes are ample.
template <typename F>
std::string Std(F value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("error");
}

template <typename F>
std::string Replacement(F value) {
    char buffer[64];
    auto [end, ec] = engine::detail::FloatToChars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("error");
}

TEST(CharConvTest, WritesDoublesAsTheStandardLibraryDoes) {
    // The powers of ten lie around the points where the shorter notation changes: 100 stays "100",
    // but 1e5 becomes "1e+05", five characters against six. The others try signed zero, the
    // smallest and largest doubles, and a power of two, whose neighbour below is nearer than the
    // one above.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.5,
                             0.1,
                             1.0 / 3,
                             100.0,
                             1e5,
                             1e15,
                             1e16,
                             1e21,
                             1e22,
                             123456789012345678.0,
                             1e-4,
                             1e-5,
                             0.000123,
                             2.5e-7,
                             5e-324,
                             1.7976931348623157e308,
                             3.14159,
                             299792458.0,
                             0.3,
                             12.5,
                             1234.5678,
                             std::ldexp(1.0, 60)};
    for (double v : values) EXPECT_EQ(Replacement(v), Std(v)) << v;
    EXPECT_EQ(Replacement(std::numeric_limits<double>::infinity()),
              Std(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(Replacement(-std::numeric_limits<double>::infinity()),
              Std(-std::numeric_limits<double>::infinity()));
}

TEST(CharConvTest, WritesFloatsAsTheStandardLibraryDoes) {
    // A float needs its own shortest digits: 0.1f has to give "0.1", not the longer digits of the
    // same value held as a double.
    const float values[] = {0.1f,          0.3f,   1.0f / 3, 16777216.0f, 1e10f,
                            3.4028235e38f, 1e-45f, 7.0f,     0.125f,      1e-5f};
    for (float v : values) EXPECT_EQ(Replacement(v), Std(v)) << v;
}

TEST(CharConvTest, ReadsExactlyWhatTheStandardLibraryReads) {
    // Many of these are texts strtod treats differently: it takes a leading plus or blank and
    // reads "0x10" as 16, while from_chars refuses the first two and reads only the 0 of the last.
    // "1e" and "1e+" have to stop after the 1.
    const char* texts[] = {"1",  "-2.5", "1e3", "1E-3", "0.1x", "+1",    " 1",  "",        "-",
                           ".5", "5.",   "1e",  "1e+",  "0x10", "1e999", "abc", "12.5e2z", "-0"};
    for (const char* text : texts) {
        const char* end = text + std::char_traits<char>::length(text);
        double expected = -7, got = -7;
        auto want = std::from_chars(text, end, expected);
        auto have = engine::detail::FloatFromChars(text, end, got);
        EXPECT_EQ(have.ec, want.ec) << '"' << text << '"';
        EXPECT_EQ(have.ptr - text, want.ptr - text) << '"' << text << '"';
        // After a failure only the error code and the stopping place are compared, not the number.
        if (want.ec == std::errc()) {
            EXPECT_EQ(got, expected) << '"' << text << '"';
        }
    }
}

}  // namespace
