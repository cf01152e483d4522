#pragma once
// The rules as the game's assets define them, read without the game: the board (config/BoardLayout.json),
// the shapes (config/HexGroupConfig/*.json, in file-name order as the game's resource table loads them),
// the default game configuration (config/GameConfigDefault.json) and the revival's least score
// (config/GameSettings.json), plus the supply configuration a
// game ends up with after it has been sent a configuration document.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rules/Board.h"
#include "rules/Supply.h"

namespace rules {

struct RuleSet {
    Board board;
    int slots = 0;
    /// The game's own configuration before any document arrives.
    SupplyConfig defaults;
    /// The least score at which a game may be revived (config/GameSettings.json).
    int revivalScore = 250;
};

/// Reads the assets under `configDir` (the folder holding BoardLayout.json); nullopt with `error` set
/// when a file is missing or unreadable, or the board cannot be built.
std::optional<RuleSet> LoadRuleAssets(const std::string& configDir, std::string* error = nullptr);

/// The supply configuration of a game that was sent `document` (a "gameConfig" object: "version",
/// "useItemLimitPerGame", "diffCtrl": [{"score", "weight"}]). A game ignores a document whose version is
/// the one it holds, so a document carrying the defaults' version leaves the defaults in force; any other
/// version replaces the table and the refresh limit (missing members read 0 and an empty table; rows
/// with unreadable weights are left out, as the game leaves them out).
SupplyConfig SupplyFromDocument(const nlohmann::json& document, const SupplyConfig& defaults);

}  // namespace rules
