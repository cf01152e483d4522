#pragma once
// The few JSON helpers the server needs over nlohmann's ordered_json (members keep their order, so
// answers list their members as they were added). Readers are strict: a member of the wrong type reads
// as missing, strings are never numbers and numbers never strings. None of them throws.

#include "engine/json/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

using Json = nlohmann::ordered_json;

namespace json {

// Parsing, the compact writer and member look-up are the game's own (engine/json/Json.h).
using engine::json::Find;
using engine::json::Parse;
using engine::json::Write;

/// The member as a 64-bit integer: an integral JSON number in range, else nullopt.
std::optional<std::int64_t> Int(const Json& object, std::string_view key);
/// The member as text when it is a JSON string, else nullopt.
std::optional<std::string> String(const Json& object, std::string_view key);
/// Reads an integer member into `out` when present (an absent one leaves `out` as it is); false, with
/// `error` naming the key and the range, when present but not an integer from `min` to `max`.
bool ReadInt(const Json& object, const char* key, std::int64_t min, std::int64_t max, std::int64_t& out,
             std::string& error);

}  // namespace json
}  // namespace server
