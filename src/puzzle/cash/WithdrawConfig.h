#pragma once
// One withdrawal tier as the game server defines it (built from the "getWithdrawConfig" answer; kept in
// memory only). A tier is paid once, when the player's counters reach all three limits.

#include "engine/store/Record.h"

#include <optional>
#include <string>

struct WithdrawConfig {
    /// The tier's id as the server gave it (the member key).
    std::string id;
    /// Amount paid out, in fen.
    int cash = 0;
    /// Login days the player must have (`loginDay`).
    int loginDayLimit = 0;
    /// Videos the player must have watched in total (`videoNum`); cumulative over the tiers.
    int videoNumLimit = 0;
    /// Game level the player must have reached (`totalScore`, the server's "maxlevel").
    int totalScoreLimit = 0;

    /// `id` read as a decimal integer (the withdrawal's "degree"); absent when it is not one.
    std::optional<int> Degree() const;

    HONEYCOMB_RECORD(WithdrawConfig, id, cash, loginDayLimit, videoNumLimit, totalScoreLimit)
};
