#pragma once
// The WeChat proof key the server suites configure, and binding requests that carry the proof under it:
// a binding always needs its proof, as the simulated WeChat of the game gives it.

#include "server/Json.h"
#include "server/ServerConfig.h"
#include "server/Sessions.h"

#include <cstdint>
#include <string>

namespace testsupport {

inline constexpr const char* kWechatKey = "test-wechat-proof-key";

/// `config` with the suites' WeChat proof key (when it names none of its own).
inline server::ServerConfig WithWechatKey(server::ServerConfig config) {
    if (config.sessions.wechatProofKey.empty()) config.sessions.wechatProofKey = kWechatKey;
    return config;
}

/// A "bindWxOpenid" of `openId` for `playerId` with its proof under kWechatKey.
inline server::Json BindRequest(std::int64_t playerId, const std::string& openId) {
    return {{"action", "bindWxOpenid"},
            {"playerid", playerId},
            {"openid", openId},
            {"wxcode", server::sessions::WechatProof(kWechatKey, openId)}};
}

}  // namespace testsupport
