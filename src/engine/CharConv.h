#pragma once
// std::to_chars and std::from_chars for floating-point numbers on every standard library the game is
// built with. libc++ 13 (the web edition's toolchain) has them for integers only; there the same results
// are had from the C library: the shortest text that reads back as the same value, written fixed or
// scientific as to_chars chooses (the shorter, fixed on a tie), and a parse of exactly the characters
// from_chars accepts. Those replacements are compiled everywhere, so the desktop's tests hold them
// against the standard library's.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace engine {

namespace detail {
template <typename F>
F ReadBack(const char* text) {
    if constexpr (std::is_same_v<F, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

/// The shortest round-trip text of `value`, as std::to_chars(first, last, value) writes it.
template <typename F>
std::to_chars_result FloatToChars(char* first, char* last, F value) {
    char buffer[64];
    int length = 0;
    if (value != value || value - value != value - value) {  // NaN or infinite
        length = std::snprintf(buffer, sizeof buffer, "%s%s", value < 0 ? "-" : "",
                               value != value ? "nan" : "inf");
    } else {
        // The fewest significant digits that read back as the value, in scientific form: d.ddde±x.
        const int most = std::is_same_v<F, float> ? 9 : 17;
        char sci[64];
        for (int digits = 1; digits <= most; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(value));
            if (detail::ReadBack<F>(sci) == value) break;
        }
        std::string text(sci);
        std::string sign;
        if (text[0] == '-') {
            sign = "-";
            text.erase(0, 1);
        }
        const size_t e = text.find('e');
        const int exponent = std::atoi(text.c_str() + e + 1);
        std::string mantissa = text.substr(0, e);
        std::string digitsOnly;
        for (char c : mantissa)
            if (c != '.') digitsOnly += c;
        while (digitsOnly.size() > 1 && digitsOnly.back() == '0') digitsOnly.pop_back();
        std::string scientific = digitsOnly.substr(0, 1);
        if (digitsOnly.size() > 1) scientific += "." + digitsOnly.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+',
                      exponent < 0 ? -exponent : exponent);
        scientific += exp;
        std::string fixed;
        const int n = int(digitsOnly.size());
        if (exponent >= 0) {
            if (exponent + 1 >= n) {
                // A whole number is written with all its digits, exactly, as printf's %.0f does.
                char whole[400];
                std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(value)));
                fixed = whole;
            } else {
                fixed = digitsOnly.substr(0, size_t(exponent + 1)) + "." +
                        digitsOnly.substr(size_t(exponent + 1));
            }
        } else {
            fixed = "0." + std::string(size_t(-exponent - 1), '0') + digitsOnly;
        }
        const std::string& chosen = fixed.size() <= scientific.size() ? fixed : scientific;
        length = std::snprintf(buffer, sizeof buffer, "%s%s", sign.c_str(), chosen.c_str());
    }
    if (length < 0 || last - first < length) return {last, std::errc::value_too_large};
    for (int i = 0; i < length; ++i) first[i] = buffer[i];
    return {first + length, std::errc()};
}

/// Reads a decimal number as std::from_chars(first, last, value) does (no leading '+' or space, no hex).
template <typename F>
std::from_chars_result FloatFromChars(const char* first, const char* last, F& value) {
    std::string text;
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        const bool sign = (c == '-') && (p == first || p[-1] == 'e' || p[-1] == 'E');
        const bool plusInExponent = c == '+' && p != first && (p[-1] == 'e' || p[-1] == 'E');
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || sign || plusInExponent)) break;
        text += c;
    }
    if (text.empty() || text == "-") return {first, std::errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    if constexpr (std::is_same_v<F, float>) {
        errno = 0;
        const float narrow = std::strtof(text.c_str(), nullptr);
        if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
        value = narrow;
    } else {
        value = F(read);
    }
    return {stop, std::errc()};
}
}  // namespace detail

#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)
template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value) {
    return std::to_chars(first, last, value);
}
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}
#else
template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value) {
    if constexpr (std::is_floating_point_v<T>)
        return detail::FloatToChars(first, last, value);
    else
        return std::to_chars(first, last, value);
}
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_floating_point_v<T>)
        return detail::FloatFromChars(first, last, value);
    else
        return std::from_chars(first, last, value);
}
#endif

}  // namespace engine
