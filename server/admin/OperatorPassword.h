#pragma once
// Operators' passwords, kept only as Argon2id hashes in libsodium's text form (algorithm, its costs and
// the salt travel with the hash, so costs can rise later without breaking old hashes).

#include <optional>
#include <string>
#include <string_view>

namespace server::admin {

/// Passwords shorter than this are refused when an operator is made.
inline constexpr size_t kMinPasswordLength = 10;
/// Longer passwords are refused: hashing is the costly step and must stay bounded.
inline constexpr size_t kMaxPasswordLength = 256;

/// The hash of `password`, or nullopt when libsodium cannot start or runs out of memory.
std::optional<std::string> HashPassword(std::string_view password);
/// Whether `password` matches `hash` (false for a hash that is not one of ours).
bool CheckPassword(const std::string& hash, std::string_view password);

}  // namespace server::admin
