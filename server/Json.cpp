/*
 * Each reader looks its member up with Find and reports failure by its return value; ReadInt
 * builds on Int and adds a range check and an error text.
 */
#include "server/Json.h"

#include <limits>

namespace server::json {

std::optional<std::int64_t> Int(const Json& object, std::string_view key) {
    const Json* member = Find(object, key);
    if (member == nullptr) return std::nullopt;
    // Unsigned values are tested first because is_number_integer is true for them too:
    // 9223372036854775808, one past the signed maximum, would otherwise come out negative.
    if (member->is_number_unsigned()) {
        auto v = member->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (member->is_number_integer()) return member->get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> String(const Json& object, std::string_view key) {
    const Json* member = Find(object, key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

bool ReadInt(const Json& object, const char* key, std::int64_t min, std::int64_t max, std::int64_t& out,
             std::string& error) {
    // Int answers nullopt for an absent member and for a wrong type alike, so absence is settled
    // before it is asked.
    if (Find(object, key) == nullptr) return true;
    auto value = Int(object, key);
    if (!value || *value < min || *value > max) {
        error = std::string("\"") + key + "\" must be an integer from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    out = *value;
    return true;
}

}  // namespace server::json
