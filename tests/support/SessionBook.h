#pragma once
// The sessions the server handed to the players of a test, kept as the game keeps its own: a request goes
// with the session last issued to the player its "playerid" names. Safe to use from several threads.

#include "server/GameService.h"
#include "server/Json.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace server {

class SessionBook {
public:
    /// The session last issued to `playerId`; empty when none was.
    std::string Of(std::int64_t playerId) const {
        std::lock_guard lock(_mutex);
        auto it = _sessions.find(playerId);
        return it == _sessions.end() ? std::string() : it->second;
    }

    /// Keeps the session an answer hands out for the player its member `idKey` names.
    void Remember(const Json& answer, const char* idKey = "playerid") {
        if (!answer.is_object() || !answer.contains("session") || !answer.contains(idKey)) return;
        std::lock_guard lock(_mutex);
        _sessions[answer[idKey].get<std::int64_t>()] = answer["session"].get<std::string>();
    }

    /// `service` answers `request` sent with its player's session; a session in the answer is kept.
    Json Call(GameService& service, const Json& request) {
        Json answer = service.Handle(request, Of(request.value("playerid", std::int64_t{0})));
        Remember(answer);
        return answer;
    }

private:
    mutable std::mutex _mutex;
    std::map<std::int64_t, std::string> _sessions;  // player id -> its session token
};

}  // namespace server
