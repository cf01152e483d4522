#include "puzzle/board/BlockTypeData.h"

#include <charconv>

namespace Puzzle {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<std::vector<int>> BlockTypeData::ParseRatio(std::string_view ratio) {
    std::vector<int> weights;
    if (Trim(ratio).empty()) return weights;
    size_t start = 0;
    while (true) {
        size_t comma = ratio.find(',', start);
        std::string_view item = Trim(
            ratio.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!item.empty() && item.front() == '+') item.remove_prefix(1);
        int value = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // A negative weight would break the running sums of the draw, so it is as unreadable as text.
        if (item.empty() || ec != std::errc() || end != item.data() + item.size() || value < 0)
            return std::nullopt;
        weights.push_back(value);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return weights;
}

}  // namespace Puzzle
