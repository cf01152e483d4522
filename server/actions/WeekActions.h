#pragma once
// The weekly board's settlement and its rewards: fixing a finished week's places and rewards (once,
// also across server instances), the brackets' configuration, the player's rewards, a claim (paid
// once per reward) and the claims' records. Writer thread only, apart from GetWeekRankWithdrawConfig
// (ActionContext.h).

#include "server/actions/ActionContext.h"

namespace server {

class WeekActions {
public:
    explicit WeekActions(const ServiceContext& service) : _s(service) {}

    /// Fixes the places of `week` and creates its brackets' rewards, unless it is settled already. The
    /// caller holds the settlement lock.
    void Settle(WriteContext& w, std::int64_t week);

    Json GetWeekRankWithdrawConfig(const Json& request) const;
    Json GetWeekRankCanWithdrawData(WriteContext& w, const Json& request);
    Json WeekRankWithdraw(WriteContext& w, const Json& request);
    Json WeekRankWithdrawRecord(WriteContext& w, const Json& request);

private:
    const ServiceContext& _s;
};

}  // namespace server
