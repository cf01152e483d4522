#pragma once
// The player's own account: logging in (and the session it hands out), reading and uploading the
// player's values, binding WeChat, and verified scores. Writer thread only (ActionContext.h).

#include "server/actions/ActionContext.h"

#include "server/ScoreVerification.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace server {

using ScoreVerificationOutcome = ScoreVerification::Outcome;

class AccountActions {
public:
    explicit AccountActions(const ServiceContext& service) : _s(service) {}

    /// What the new-player limit counts a client address as: an IPv4 address itself, an IPv6 one by
    /// its /64 ("2001:db8:1:2::/64"), an IPv4 address mapped into IPv6 as the IPv4 address.
    static std::string AccountAddress(const std::string& peer);

    Json Login(WriteContext& w, const Json& request, const std::string& bearer);
    Json GetPlayerData(WriteContext& w, const Json& request);
    Json UpdatePlayerData(WriteContext& w, const Json& request);
    Json BindWxOpenid(WriteContext& w, const Json& request);
    /// "gameSeed": a new game's seed, issued to the player.
    Json GameSeed(WriteContext& w, const Json& request);
    /// "verifyGame", before its replay: the player's rate, the seed and the claimed score against the
    /// verified best. ec 0 when the log is worth replaying.
    Json CheckVerification(WriteContext& w, const Json& request);
    /// "verifyGame", after its replay came to `outcome` (ec 0): the game and the player's bests written.
    Json RecordVerification(WriteContext& w, std::int64_t playerId, const ScoreVerificationOutcome& outcome);

private:
    /// Whether the request's client address may make one more player now (counted when it may).
    bool MayMakeAccount(WriteContext& w);

    const ServiceContext& _s;
    // Refused new players are logged at most once per interval, with how many were refused since.
    std::mutex _refusedMutex;
    std::chrono::steady_clock::time_point _refusedLoggedAt{};
    std::int64_t _refusedSince = 0;
};

}  // namespace server
