#pragma once
// The configuration asset that names the host classes, the agreement pages and the game servers. Read
// from assets/config/ConstantSetting.json on the first use of Instance(); fields the file lacks keep the
// defaults below.

#include "engine/store/Record.h"
#include "platform/Constants.h"
#include "framework/RqServer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ConstantSetting {
    std::string ANDROID_CLASS_PLUGIN{Constants::ANDROID_CLASS_PLUGIN};
    std::string ANDROID_CLASS_ADMANAGER{Constants::ANDROID_CLASS_ADMANAGER};
    std::string ANDROID_CLASS_TRACK{Constants::ANDROID_CLASS_TRACK};
    std::string USER_AGREEMENT_URL = "https://honeycomb.example.com/agreement.html";
    std::string PRIVACY_POLICY_URL = "https://honeycomb.example.com/privacy.html";
    /// Folder of the loadable resources (documentation only; nothing reads it at run time).
    std::string LOAD_RES_PATH = "MainProject/Res/Load";
    /// Game servers; the request transport picks the entry of the running package, else the first.
    /// An asset without the list gets the local reference server.
    std::vector<OrvoFramework::RqServer> servers = {OrvoFramework::RqServer{"com.orvo.honeycomb", "http://127.0.0.1:8765/api", 0, 0}};
    std::map<std::string, std::string> constants;

    HONEYCOMB_RECORD(ConstantSetting, ANDROID_CLASS_PLUGIN, ANDROID_CLASS_ADMANAGER, ANDROID_CLASS_TRACK,
                     USER_AGREEMENT_URL, PRIVACY_POLICY_URL, LOAD_RES_PATH, servers, constants)

    /// The asset, loaded once per run; never absent.
    static ConstantSetting& Instance();
    /// The value of `key` in `constants`, or absent.
    std::optional<std::string> GetConstant(const std::string& key) const;
};
