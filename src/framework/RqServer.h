#pragma once
// One game-server entry of ConstantSetting: which app it serves, where requests go, and the keys of the
// body scrambling.

#include "engine/store/Record.h"

#include <cstdint>
#include <string>

namespace OrvoFramework {

struct RqServer {
    std::string package;     ///< application id this entry serves
    std::string url;         ///< every request is posted here
    int32_t encryptKey = 0;  ///< request-body scrambling key
    int32_t decryptKey = 0;  ///< response-text unscrambling key
    HONEYCOMB_RECORD(RqServer, package, url, encryptKey, decryptKey)
};

}  // namespace OrvoFramework
