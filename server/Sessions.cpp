/*
 * Creates, stores and checks the players' session tokens, and computes the WeChat proofs. Issue
 * draws a random token, saves its hash with an expiry and returns the token itself; later requests
 * bring it back in a header, BearerToken extracts it, and Check hashes it again to compare with
 * the stored row. CanRenew builds on Check by asking the same question at an earlier time. The
 * settings reader bounds the day counts that both expiry and renewal are computed from.
 */
#include "server/Sessions.h"

#include "server/store/Store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

namespace server {

namespace {

// A 64-bit constant, so that the products with day counts are 64-bit too: 30 days are already
// 2,592,000,000 ms, more than a 32-bit int holds.
constexpr std::int64_t kMsPerDay = 86'400'000;

// Writes the high half of each byte first, in lowercase: 0xA7 becomes "a7". BearerToken refuses
// capitals, so tokens depend on this alphabet.
std::string Hex(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

// An absent key is no error and leaves `out` as it was, which keeps the default. The cap of 3650
// days also keeps the later sums in milliseconds small, at about 3.2e11.
bool ReadDays(const Json& object, const char* key, std::int64_t& out, std::string& error) {
    const Json* member = json::Find(object, key);
    if (member == nullptr) return true;
    auto value = json::Int(object, key);
    if (!value || *value < 1 || *value > 3650) {
        error = std::string("\"") + key + "\" must be an integer from 1 to 3650";
        return false;
    }
    out = *value;
    return true;
}

}  // namespace

bool ReadSessionSettings(const Json& document, SessionSettings& out, std::string& error) {
    // Works on a copy, so a bad key late in the document leaves `out` untouched instead of half
    // changed.
    SessionSettings settings = out;
    if (!ReadDays(document, "sessionDays", settings.days, error) ||
        !ReadDays(document, "sessionRenewDays", settings.renewDays, error)) {
        return false;
    }
    if (const Json* allow = json::Find(document, "allowSessionless")) {
        if (!allow->is_boolean()) {
            error = "\"allowSessionless\" must be true or false";
            return false;
        }
        settings.allowSessionless = allow->get<bool>();
    }
    if (const Json* key = json::Find(document, "wechatProofKey")) {
        if (!key->is_string() || key->get_ref<const std::string&>().size() > 256) {
            error = "\"wechatProofKey\" must be text of at most 256 bytes";
            return false;
        }
        settings.wechatProofKey = key->get<std::string>();
    }
    out = std::move(settings);
    return true;
}

namespace sessions {

std::optional<std::string> NewToken() {
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may be interrupted by a signal or return fewer bytes than asked for, so the
        // loop goes on from `filled` until all 32 are there.
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<size_t>(n);
    }
    return Hex(bytes.data(), bytes.size());
}

std::string Hash(std::string_view token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return Hex(digest, sizeof digest);
}

std::string BearerToken(std::string_view header) {
    constexpr std::string_view kScheme = "Bearer ";
    // The scheme must match exactly, capital B and single space included. A header that ends right
    // after "Bearer " has no token and is refused by the `<=`.
    if (header.size() <= kScheme.size() || header.substr(0, kScheme.size()) != kScheme) return {};
    std::string_view token = header.substr(kScheme.size());
    if (token.size() > kMaxTokenLength) return {};
    for (char c : token) {
        // Tokens are hex; anything else cannot be one of ours.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    }
    return std::string(token);
}

std::string WechatProof(std::string_view key, std::string_view openId) {
    // No key means no proof. VerifyWechatProof relies on the empty result, here and when HMAC
    // fails, to refuse every proof.
    if (key.empty()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(openId.data()), openId.size(), digest,
             &length) == nullptr) {
        return {};
    }
    return Hex(digest, length);
}

bool VerifyWechatProof(std::string_view key, std::string_view openId, std::string_view proof) {
    const std::string expected = WechatProof(key, openId);
    // The lengths must agree first, because CRYPTO_memcmp reads expected.size() bytes from both
    // sides.
    if (expected.empty() || proof.size() != expected.size()) return false;
    return CRYPTO_memcmp(expected.data(), proof.data(), expected.size()) == 0;
}

}  // namespace sessions

SessionStore::Match SessionStore::Check(std::int64_t playerId, std::string_view token, std::int64_t nowMs) {
    const std::optional<SessionRow> session = _store.LoadSession(playerId);
    if (!session) return Match::kNone;
    const std::string& stored = session->tokenHash;
    const std::int64_t expires = session->expiresMs;
    if (token.empty()) return Match::kOther;
    const std::string hash = sessions::Hash(token);
    // The token is compared before the expiry is looked at, so kExpired is reported only to
    // someone who holds the right token; a wrong one gets kOther however old the session is.
    if (hash.size() != stored.size() || CRYPTO_memcmp(hash.data(), stored.data(), hash.size()) != 0) {
        return Match::kOther;
    }
    // The expiry moment itself no longer counts as live.
    return nowMs < expires ? Match::kLive : Match::kExpired;
}

bool SessionStore::CanRenew(std::int64_t playerId, std::string_view token, std::int64_t nowMs,
                            const SessionSettings& settings) {
    switch (Check(playerId, token, nowMs)) {
        case Match::kLive:
            return true;
        case Match::kExpired:
            // Moving the clock back by the window is the same as moving the expiry forward. With
            // 30 session days and 90 renewal days, a token issued on day 0 expires on day 30 and
            // still renews until just before day 120, when 120 - 90 is no longer below 30.
            return Check(playerId, token, nowMs - settings.renewDays * kMsPerDay) == Match::kLive;
        default:
            return false;
    }
}

std::optional<std::string> SessionStore::Issue(std::int64_t playerId, std::int64_t nowMs,
                                               const SessionSettings& settings) {
    std::optional<std::string> token = sessions::NewToken();
    // Leaves before anything is saved, so the player's earlier session stays valid when no token
    // could be made.
    if (!token) return std::nullopt;
    // The store gets the hash, so the return value is the one chance to hand out the token; it
    // cannot be read back later.
    _store.SaveSession(playerId, sessions::Hash(*token), nowMs, nowMs + settings.days * kMsPerDay);
    return token;
}

}  // namespace server
