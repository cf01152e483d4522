#pragma once
// Player sessions. A login hands the game a random token (256 bits from the kernel's CSPRNG); the server
// keeps only its SHA-256 with the player and an expiry, one session per player, replaced by every login.
// Every action that reads or changes one player's data (GameService::Actions() marks them) carries the
// token as "Authorization: Bearer …" and is refused with ec::kNoSession unless it is that player's live
// session.
//
// Who may receive a player's session:
// - a login that shows the player's current token (also shortly after its expiry: the renewal window);
// - a login naming a player who never had a session and has no WeChat binding (players made before
//   sessions existed), once: that login creates the session;
// - a WeChat binding whose open id is already bound to the player and which carries a WeChat proof for
//   that open id (HMAC-SHA256 of the open id under the configured WeChat proof key, standing in for the
//   code WeChat's own login returns). An open id alone proves nothing: anyone may know one.
// A login naming a player without any of these gets a new player, as an unknown id does.

#include "server/Json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class StoreConnection;

/// The session keys of the server's configuration (server/README.md).
struct SessionSettings {
    /// Days a session serves actions after its login.
    std::int64_t days = 30;
    /// Days after the expiry in which the expired token still renews the session at a login.
    std::int64_t renewDays = 90;
    /// Accepts a request that carries no Authorization header as its "playerid" says (the protocol before
    /// sessions). Off by default: with it on, anyone who can reach the server acts as any player who has
    /// no session to show.
    bool allowSessionless = false;
    /// Key of the WeChat proofs; empty accepts none, so an open id bound earlier hands out no session.
    std::string wechatProofKey;
};

/// Reads the session keys of `document` into `out`; false with `error` for a bad value.
bool ReadSessionSettings(const Json& document, SessionSettings& out, std::string& error);

namespace sessions {

/// Longest token read from a header; longer ones are no token.
inline constexpr size_t kMaxTokenLength = 128;

/// A new token: 64 hex digits of 32 random bytes; nullopt when the kernel gives no randomness.
std::optional<std::string> NewToken();
/// SHA-256 of `token` as 64 hex digits: what the database keeps.
std::string Hash(std::string_view token);
/// The token of an "Authorization" header value "Bearer <token>"; empty for anything else.
std::string BearerToken(std::string_view header);
/// The WeChat proof of `openId` under `key` (lowercase hex HMAC-SHA256); empty when `key` is empty.
std::string WechatProof(std::string_view key, std::string_view openId);
/// Whether `proof` is the WeChat proof of `openId`; compared in constant time; false for an empty key.
bool VerifyWechatProof(std::string_view key, std::string_view openId, std::string_view proof);

}  // namespace sessions

/// The players' sessions in the store, over one connection inside its open transaction.
class SessionStore {
public:
    explicit SessionStore(StoreConnection& store) : _store(store) {}

    enum class Match {
        kNone,     ///< the player has no session at all
        kOther,    ///< the player has a session and the token is not its token (or there is no token)
        kLive,     ///< the player's token, before its expiry
        kExpired,  ///< the player's token, after its expiry
    };
    /// How `token` relates to the session of `playerId` at `nowMs`.
    Match Check(std::int64_t playerId, std::string_view token, std::int64_t nowMs);
    /// Whether `token` renews the session of `playerId` at a login at `nowMs`: live, or expired within the
    /// renewal window.
    bool CanRenew(std::int64_t playerId, std::string_view token, std::int64_t nowMs,
                  const SessionSettings& settings);
    /// A new session for `playerId`, replacing any earlier one; the token, or nullopt when the kernel
    /// gives no randomness. Store failures throw StoreError.
    std::optional<std::string> Issue(std::int64_t playerId, std::int64_t nowMs,
                                     const SessionSettings& settings);

private:
    StoreConnection& _store;
};

}  // namespace server
