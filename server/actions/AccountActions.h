#pragma once
// The player's own account: logging in (and the session it hands out), reading and uploading the
// player's values, binding WeChat, and verified scores. Writer thread only (ActionContext.h).

#include "server/actions/ActionContext.h"

#include "server/ScoreVerification.h"

#include <string>

namespace server {

using ScoreVerificationOutcome = ScoreVerification::Outcome;

class AccountActions {
public:
    explicit AccountActions(const ServiceContext& service) : _s(service) {}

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
    const ServiceContext& _s;
};

}  // namespace server
