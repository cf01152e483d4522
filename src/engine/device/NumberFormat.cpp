/*
 * Writes numbers in two stages: a value is first split into sign, integer and fraction digits,
 * then Compose joins them with optional grouping and currency sign. Doubles go through ToDecimal,
 * which rounds on decimal text, and whole hundredths through integer arithmetic; both yield a
 * DecimalText, so the layout rules live in one place. Digits stands apart and only pads integers.
 */
#include "engine/device/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// A double carries any 15-digit decimal faithfully; more digits would expose its binary error and
// turn 2.675 into 2.67499…, which rounds down.
constexpr int kSignificantDigits = 15;

// A decimal number split into its written parts, before grouping and signs.
struct DecimalText {
    bool negative = false;
    std::string integer;   // at least "0"
    std::string fraction;  // exactly the asked number of digits
    bool special = false;  // NaN or an infinity: `integer` holds the whole text
};

DecimalText ToDecimal(double value, int decimals) {
    DecimalText out;
    decimals = std::clamp(decimals, 0, 15);
    if (std::isnan(value)) {
        out.special = true;
        out.integer = "NaN";
        return out;
    }
    if (std::isinf(value)) {
        out.special = true;
        out.integer = value < 0 ? "-Infinity" : "Infinity";
        return out;
    }
    // 15 significant digits d1.d2…d15 × 10^exponent.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, std::fabs(value));
    std::string digits;
    const char* p = buffer;
    // Collecting digits alone skips the decimal point, whichever character the C locale uses for
    // it.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    if (value == 0) exponent = 0;

    int integerDigits = exponent + 1;  // digits before the point; may be zero or negative
    // Index of the first dropped digit. For 2.675 with two decimals, integerDigits is 1 and keep
    // is 3, so digits[3], a '5', rounds 267 up to 268.
    int keep = integerDigits + decimals;
    // The value lies more than one place below the last decimal, as 0.0004 with two decimals (keep
    // -1), so it cannot round up. At keep 0 it still can: 0.005 drops every digit, the carry
    // inserts a '1', and the result is 0.01.
    if (keep < 0) {
        digits.clear();
    } else if (keep < int(digits.size())) {
        bool roundUp = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        for (int i = keep - 1; roundUp && i >= 0; --i) {
            if (digits[size_t(i)] == '9') {
                digits[size_t(i)] = '0';
            } else {
                ++digits[size_t(i)];
                roundUp = false;
            }
        }
        if (roundUp) {  // 9.99 → 10.0: one more integer digit
            digits.insert(digits.begin(), '1');
            ++integerDigits;
        }
    }
    // Positions outside the kept digits read as '0'. This fills the places after the point in 0.01
    // and the tail of large values such as 1e20, which has 21 integer digits but only 15 known
    // ones.
    auto digitAt = [&](int position) {  // position 0 is the first integer digit
        return position >= 0 && position < int(digits.size()) ? digits[size_t(position)] : '0';
    };
    for (int i = 0; i < integerDigits; ++i) out.integer += digitAt(i);
    if (out.integer.empty()) out.integer = "0";
    for (int i = 0; i < decimals; ++i) out.fraction += digitAt(integerDigits + i);
    // Tested after rounding, so -0.001 with two decimals loses its sign.
    bool nonZero = std::any_of(digits.begin(), digits.end(), [](char c) { return c != '0'; });
    out.negative = value < 0 && nonZero;
    return out;
}

DecimalText HundredthsToDecimal(int64_t hundredths) {
    DecimalText out;
    out.negative = hundredths < 0;
    // Negating as unsigned also works for the smallest int64_t, whose magnitude does not fit in
    // int64_t.
    uint64_t magnitude = out.negative ? uint64_t(0) - uint64_t(hundredths) : uint64_t(hundredths);
    out.integer = std::to_string(magnitude / 100);
    out.fraction = {char('0' + magnitude % 100 / 10), char('0' + magnitude % 10)};
    return out;
}

// Expects bare digits, since a sign would be counted as a place. A comma goes in wherever the
// digits left are a multiple of three: "1234567" → "1,234,567".
std::string Group(const std::string& integer) {
    std::string out;
    for (size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) out += ',';
        out += integer[i];
    }
    return out;
}

// The sign comes before the symbol, as in "-¥1,234.50". Special values return at once, without
// symbol or grouping.
std::string Compose(const DecimalText& d, bool grouped, std::string_view symbol = {}) {
    if (d.special) return d.integer;
    std::string out;
    if (d.negative) out += '-';
    out += symbol;
    out += grouped ? Group(d.integer) : d.integer;
    if (!d.fraction.empty()) {
        out += '.';
        out += d.fraction;
    }
    return out;
}

}  // namespace

std::string NumberFormat::Digits(int64_t value, int minDigits) {
    bool negative = value < 0;
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    std::string digits = std::to_string(magnitude);
    // The width counts digits only; the minus sign is added afterwards.
    if (int(digits.size()) < minDigits) digits.insert(0, size_t(minDigits) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string NumberFormat::Fixed(double value, int decimals) {
    return Compose(ToDecimal(value, decimals), false);
}

std::string NumberFormat::Grouped(double value, int decimals) {
    return Compose(ToDecimal(value, decimals), true);
}

std::string NumberFormat::Hundredths(int64_t hundredths) {
    return Compose(HundredthsToDecimal(hundredths), false);
}

std::string_view NumberFormat::CurrencySymbol(std::string_view culture) {
    std::string lower;
    // Ignores case and treats '_' as '-', so "zh_CN" matches the "zh-" prefix. The returned views
    // point at string literals and stay valid after `lower` is gone.
    for (char c : culture) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : (c == '_' ? '-' : c);
    if (lower == "zh" || lower.rfind("zh-", 0) == 0) return "¥";
    if (lower == "en" || lower == "en-us") return "$";
    return "¤";
}

std::string NumberFormat::Currency(double value, std::string_view culture) {
    return Compose(ToDecimal(value, 2), true, CurrencySymbol(culture));
}

std::string NumberFormat::CurrencyHundredths(int64_t hundredths, std::string_view culture) {
    return Compose(HundredthsToDecimal(hundredths), true, CurrencySymbol(culture));
}

}  // namespace engine
