/*
 * Reads typed members out of JSON objects by key, answering nullopt for a missing or mistyped one.
 */
#include "server/Json.h"

#include <limits>

namespace server::json {

std::optional<std::int64_t> Int(const Json& object, std::string_view key) {
    const Json* member = Find(object, key);
    if (member == nullptr) return std::nullopt;
    // Unsigned comes first because nlohmann counts it as an integer too; 9223372036854775808 would
    // otherwise turn negative instead of reading as missing.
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

}  // namespace server::json
