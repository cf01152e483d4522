#pragma once
// The configuration asset "RedEnvelopeConfigService" (assets/config/RedEnvelopeConfigService.json) and the
// amount draw of one red envelope.

#include "engine/store/Record.h"
#include "framework/ScriptableSingleton.h"
#include "puzzle/cash/RedEnvelopeConfig.h"

/// Loaded once per run by ScriptableSingleton; a missing asset gives the RedEnvelopeConfig defaults.
class RedEnvelopeConfigService : public OrvoFramework::ScriptableSingleton<RedEnvelopeConfigService> {
public:
    RedEnvelopeConfig redEnvelopeConfig;

    /// The amount in fen of one red envelope for the live player record's balance (GetRedValue(int)).
    int GetRedValue() const;
    /// The amount in fen of one red envelope for a player holding `totalCash` fen: a uniform draw value
    /// 0.00 to 99.99 picks the band, then a uniform amount within it. A zero balance never gets band A.
    int GetRedValue(int totalCash) const;

    HONEYCOMB_RECORD(RedEnvelopeConfigService, redEnvelopeConfig)
};
