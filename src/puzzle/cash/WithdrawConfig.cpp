/*
 * Reads the whole tier id as a decimal number: "12" gives 12, while "", "12a" and an overflowing
 * value give nothing.
 */
#include "puzzle/cash/WithdrawConfig.h"

#include <charconv>

std::optional<int> WithdrawConfig::Degree() const {
    int value = 0;
    const char* first = id.data();
    const char* last = id.data() + id.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}
