#pragma once
// The part of the configuration operators change while the servers run: the difficulty table served by
// "getGameConfig", the withdrawal tiers and the weekly reward brackets. The console keeps each change as
// a new version in the store; every instance serves the newest one (GameService re-reads the version
// number every few seconds), so a cluster serves one version. The document has the configuration
// file's form of the three keys and is checked as the file is at start-up.

#include "server/Json.h"
#include "server/ServerConfig.h"

#include <optional>
#include <string>

namespace server::live {

/// How often an instance looks for a newer version.
constexpr std::int64_t kRefreshMs = 2'000;

/// {"gameConfig", "tiers", "weekRankBrackets"} of `config`, in the configuration file's form.
Json Document(const ServerConfig& config);

/// The configuration the document makes (its three keys over the defaults), or nullopt with `error`:
/// every key must be one of the three, and all three present; the table needs a "version" text.
std::optional<ServerConfig> Check(const Json& document, std::string& error);

/// Copies the three parts of `from` into `to`.
void Apply(const ServerConfig& from, ServerConfig& to);

}  // namespace server::live
