#pragma once
// JSON for the whole game: nlohmann's ordered_json (members kept in insertion order), the compact writer
// used for request bodies and stored records, and the one set of reading rules for outside input.
//
// Reading rules (every reader below follows them and none of them throws):
// - a missing member, a null, or a value of the wrong type reads like a missing one: number 0, boolean
//   false, string "", array [], object {};
// - a member is only read from an object; any other value reads as an object with no members;
// - a number read as an integer accepts an integral number in the target's range, or a finite fraction,
//   which is truncated toward zero (as the game's other conversions are); anything out of range is the
//   wrong type;
// - strings are never read as numbers or booleans, nor numbers as strings: "12" is not 12.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

using OrderedJson = nlohmann::ordered_json;

namespace json {

/// Deepest nesting of arrays and objects that Parse accepts.
inline constexpr int kMaxDepth = 64;

/// Parses `text`; nullopt when it is not one complete JSON value, or when its arrays and objects nest
/// deeper than `maxDepth` (found by a scan before any value is built, so hostile input never recurses).
/// Never throws.
std::optional<OrderedJson> Parse(std::string_view text, int maxDepth = kMaxDepth);
/// Whether the arrays and objects of `text` nest at most `maxDepth` deep (brackets inside strings do
/// not count). Linear, no allocation.
bool NestsWithin(std::string_view text, int maxDepth);

/// Compact text: no white space, members in insertion order, strings with `"`, `\` and the control
/// characters U+0000..U+001F escaped and every other character (Chinese included) written as UTF-8 as it
/// is, integers as plain decimals, fractions in the shortest form that reads back the same double (1.5,
/// 0.1, 100.0, 1e+20), NaN and infinities as null. Bytes that are not valid UTF-8 become U+FFFD rather
/// than failing. Never throws.
std::string Write(const OrderedJson& value);

/// The member `key` of `object`, or nullptr when `object` is not an object or has no such member.
/// The pointer lives as long as `object` is unchanged.
const OrderedJson* Find(const OrderedJson& object, std::string_view key);

/// `value` as an integer of type I under the reading rules; nullopt for the wrong type or out of range.
template <class I>
std::optional<I> AsInteger(const OrderedJson& value) {
    static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>, "AsInteger reads integer types");
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return std::nullopt;
        return static_cast<I>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if constexpr (std::is_signed_v<I>) {
            if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) return std::nullopt;
        } else {
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max()) return std::nullopt;
        }
        return static_cast<I>(v);
    }
    if (value.is_number_float()) {
        double d = std::trunc(value.get<double>());
        // The bounds are compared as doubles; max() rounds up to 2^N, which is itself out of range.
        if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<I>::min()) ||
            d >= static_cast<double>(std::numeric_limits<I>::max()) + 1.0) {
            return std::nullopt;
        }
        return static_cast<I>(d);
    }
    return std::nullopt;
}

/// `value` as a double when it is a number of any kind.
std::optional<double> AsDouble(const OrderedJson& value);
/// `value` when it is a boolean.
std::optional<bool> AsBool(const OrderedJson& value);
/// The text of `value` when it is a string, else nullptr; lives as long as `value` is unchanged.
const std::string* AsString(const OrderedJson& value);

/// Member readers under the reading rules: missing or wrong type give 0, false, "", [] or {}.
int Int(const OrderedJson& object, std::string_view key);
std::int64_t Long(const OrderedJson& object, std::string_view key);
double Double(const OrderedJson& object, std::string_view key);
bool Bool(const OrderedJson& object, std::string_view key);
std::string String(const OrderedJson& object, std::string_view key);
OrderedJson Array(const OrderedJson& object, std::string_view key);
OrderedJson Object(const OrderedJson& object, std::string_view key);

}  // namespace json
}  // namespace engine
