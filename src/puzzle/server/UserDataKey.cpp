/*
 * Builds each list afresh on every call from the key constants, so the order of names in the JSON
 * follows the code.
 */
#include "puzzle/server/UserDataKey.h"

#include "engine/json/Json.h"

namespace Puzzle {

std::string UserDataKey::GetKeysJsonArray() {
    engine::OrderedJson keys = engine::OrderedJson::array();
    for (const char* key : kAllKeys) keys.push_back(key);
    return engine::json::Write(keys);
}

std::string UserDataKey::GetRankParam() {
    return engine::json::Write(engine::OrderedJson::array({kNickName, kAvatarUrl}));
}

}  // namespace Puzzle
