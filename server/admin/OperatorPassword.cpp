/*
 * Hashes and verifies passwords with libsodium; both calls go through Ready() first, so neither
 * runs before the library is initialised.
 */
#include "server/admin/OperatorPassword.h"

#include <sodium.h>

namespace server::admin {

namespace {

// sodium_init() returns 1 when already initialised, so only a negative result is a failure. The
// static keeps the first outcome for the life of the process.
bool Ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::optional<std::string> HashPassword(std::string_view password) {
    if (!Ready() || password.size() > kMaxPasswordLength) return std::nullopt;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::nullopt;
    }
    return std::string(hash);
}

bool CheckPassword(const std::string& hash, std::string_view password) {
    if (!Ready() || password.size() > kMaxPasswordLength || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace server::admin
