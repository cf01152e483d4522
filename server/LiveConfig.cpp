/*
 * Turns the live part of a ServerConfig into a JSON document, and a submitted document back into a
 * checked ServerConfig whose three parts can be copied over a running one. Document, Check and
 * Apply must agree on the same three parts, so a fourth has to be added to all of them. Check
 * stops at the first problem and reports that one alone.
 */
#include "server/LiveConfig.h"

namespace server::live {

Json Document(const ServerConfig& config) {
    // Starting from an explicit array makes an empty list come out as an empty array, not null.
    Json tiers = Json::array();
    for (const WithdrawTier& t : config.tiers) {
        tiers.push_back({{"id", t.id},
                         {"cash", t.cash},
                         {"logindaylimit", t.loginDayLimit},
                         {"videonumlimit", t.videoNumLimit},
                         {"levellimit", t.levelLimit},
                         {"countlimit", t.countLimit},
                         {"dailyamountlimit", t.dailyAmountLimit}});
    }
    Json brackets = Json::array();
    for (const WeekRankBracket& b : config.weekRankBrackets) {
        brackets.push_back({{"degree", b.degree},
                            {"startIndex", b.startIndex},
                            {"endIndex", b.endIndex},
                            {"cash", b.cash},
                            {"title", b.title}});
    }
    Json document = Json::object();
    document["gameConfig"] = config.gameConfig;
    document["tiers"] = std::move(tiers);
    document["weekRankBrackets"] = std::move(brackets);
    return document;
}

std::optional<ServerConfig> Check(const Json& document, std::string& error) {
    if (!document.is_object()) {
        error = "the configuration must be a JSON object";
        return std::nullopt;
    }
    for (const auto& [key, value] : document.items()) {
        (void)value;
        if (key != "gameConfig" && key != "tiers" && key != "weekRankBrackets") {
            // The key is the sender's text, so at most 64 bytes of it are echoed.
            error = "\"" + key.substr(0, 64) +
                    "\" is not changed here: only \"gameConfig\", \"tiers\" and \"weekRankBrackets\"";
            return std::nullopt;
        }
    }
    // All three are required because an absent one would be filled from the defaults, and Apply
    // would then copy those over the running values.
    for (const char* key : {"gameConfig", "tiers", "weekRankBrackets"}) {
        if (!document.contains(key)) {
            error = std::string("\"") + key + "\" is missing";
            return std::nullopt;
        }
    }
    std::optional<ServerConfig> config = ServerConfig::FromJson(document, error);
    if (!config) return std::nullopt;
    const Json* version = json::Find(config->gameConfig, "version");
    // The type test has to come before get, which throws on a member that is not a string.
    if (version == nullptr || !version->is_string() || version->get<std::string>().empty() ||
        version->get<std::string>().size() > 64) {
        error = "\"gameConfig\" needs a \"version\" text (at most 64 characters) naming the table";
        return std::nullopt;
    }
    return config;
}

// Everything else in `to` keeps its value.
void Apply(const ServerConfig& from, ServerConfig& to) {
    to.gameConfig = from.gameConfig;
    to.tiers = from.tiers;
    to.weekRankBrackets = from.weekRankBrackets;
}

}  // namespace server::live
