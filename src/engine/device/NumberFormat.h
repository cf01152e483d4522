#pragma once
// The .NET number formats that the screens use: "D2" (padded integers), "f1"/"f2" (fixed decimals),
// "N2" (grouped) and "C" (currency of a culture). The decimal point is always '.', the group
// separator ','.
//
// Rounding of fixed decimals: the value is first read to 15 significant digits, then rounded half away
// from zero at the last decimal asked for. So 2.675 gives "2.68" and -0.125 with two decimals "-0.13",
// as a person reading the written number expects, although the nearest double of 2.675 lies just below
// it. A result whose digits are all zero has no minus sign ("0.00", never "-0.00").
// Amounts kept in whole hundredths (fen) go through the `...Hundredths` forms, which never touch
// floating point.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class NumberFormat {
public:
    /// "D<n>": at least `minDigits` digits, zero-padded, with a leading minus sign for negative values
    /// ("D2" of 7 is "07", of -5 "-05", of 123 "123").
    static std::string Digits(int64_t value, int minDigits = 2);
    /// "F<n>": `decimals` (0..15) digits after the point, rounded as described above. NaN gives "NaN",
    /// infinities "Infinity" and "-Infinity".
    static std::string Fixed(double value, int decimals);
    /// "N<n>": as Fixed, with a group separator every three integer digits ("1,234,567.50").
    static std::string Grouped(double value, int decimals);
    /// Whole hundredths written with two decimals: 1234 → "12.34", 5 → "0.05", -150 → "-1.50".
    static std::string Hundredths(int64_t hundredths);

    /// "C": the currency sign of `culture`, the grouped amount with two decimals, and a leading minus sign
    /// for negative amounts. Cultures: "zh" and any "zh-…" write "¥1,234.50"; "en-US" and "en" write
    /// "$1,234.50"; any other culture writes the generic currency sign "¤1,234.50".
    static std::string Currency(double value, std::string_view culture);
    /// "C" of an amount in whole hundredths, exact.
    static std::string CurrencyHundredths(int64_t hundredths, std::string_view culture);
    /// The currency sign that "C" writes for `culture`.
    static std::string_view CurrencySymbol(std::string_view culture);
};

}  // namespace engine
