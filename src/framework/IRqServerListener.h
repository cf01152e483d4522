#pragma once
// Receiver of the results of RqServerManager's built-in account actions. The game's server API
// implements it and hands itself to RqServerManager::Init. Every call runs on the main thread, between
// frames, when the answer of the matching request has been read.

#include "engine/json/Json.h"

#include <string>

namespace OrvoFramework {

class IRqServerListener {
public:
    virtual ~IRqServerListener() = default;

    /// The server accepted "login" ("ec" 0) and gave this player id (0 when the answer had none).
    virtual void OnLogin(int playerId) = 0;
    /// The answer of "bindWxOpenid" named the player record now bound to the WeChat identity
    /// ("oldPlayerid"); called whatever the answer's "ec" says.
    virtual void OnBindWechat(int playerId) = 0;
    /// The player's stored values: the member "data" of a successful "getPlayerData" answer, in the
    /// server's member order.
    virtual void OnPlayerData(const engine::OrderedJson& data) = 0;
    /// Result of "withdraw": `status` 0 is success, negative values are the server's refusals, and
    /// RqServerManager::kTransportFailureStatus (-10) a failed exchange, kUnexpectedAnswerStatus (-11) an
    /// answer with an unlisted "ec" or none. Amounts in fen; members the
    /// answer lacked are 0 or "".
    virtual void OnWithdrawCash(int status, int balance, int totalPay, const std::string& orderId) = 0;
    /// A built-in action other than "withdraw" ended without its result: the exchange failed, the answer
    /// was no usable JSON object, or (for "login" and "getPlayerData") its "ec" was not 0 or its values
    /// unreadable. `action` as sent. Each request ends either in its result call or here, once.
    virtual void OnRequestFailed(const std::string& action, const std::string& error) {
        (void)action;
        (void)error;
    }
};

}  // namespace OrvoFramework
