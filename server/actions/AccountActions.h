#pragma once
// The player's own account: logging in (and the session it hands out), reading and uploading the
// player's values, binding WeChat, and verified scores. Writer thread only (ActionContext.h).

#include "server/actions/ActionContext.h"

#include <string>

namespace server {

class AccountActions {
public:
    explicit AccountActions(const ServiceContext& service) : _s(service) {}

    Json Login(WriteContext& w, const Json& request, const std::string& bearer);
    Json GetPlayerData(WriteContext& w, const Json& request);
    Json UpdatePlayerData(WriteContext& w, const Json& request);
    Json BindWxOpenid(WriteContext& w, const Json& request);
    Json VerifyGame(WriteContext& w, const Json& request);

private:
    const ServiceContext& _s;
};

}  // namespace server
