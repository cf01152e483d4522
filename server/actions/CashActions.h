#pragma once
// Money leaving through the withdrawal tiers: the tiers' configuration, a withdrawal (checked and
// recorded with the player's row held, so repeated or racing requests pay at most once, within the
// tier's count and day budget), the player's records, and the payout worker's two steps. Writer thread
// only, apart from GetWithdrawConfig (ActionContext.h).

#include "server/PayoutWorker.h"
#include "server/actions/ActionContext.h"

#include <vector>

#include <limits>

namespace server {

class CashActions {
public:
    explicit CashActions(const ServiceContext& service) : _s(service) {}

    Json GetWithdrawConfig() const;
    Json Withdraw(WriteContext& w, const Json& request);
    Json WithdrawRecord(WriteContext& w, const Json& request);

    /// Moves the due orders from review to paying and lists the paying orders into `orders`.
    Json ClaimPayouts(WriteContext& w, size_t limit, std::vector<PayoutOrder>& orders);
    /// Paying to paid, or to failed with the amount returned once; an order that is no longer paying is
    /// left alone (ec 0).
    Json SettlePayout(WriteContext& w, const PayoutOrder& order, bool paid, const std::string& why = {});

    /// The "status" of a withdrawal refused because an operator banned the player.
    static constexpr int kBannedStatus = -7;
    /// The due moment of a withdrawal that waits for a reviewer of the operators' console.
    static constexpr std::int64_t kAwaitsReviewer = std::numeric_limits<std::int64_t>::max();

private:
    /// When a new withdrawal of `cash` by the player becomes due for the payout worker.
    std::int64_t DueMs(WriteContext& w, std::int64_t playerId, std::int64_t cash) const;

    const ServiceContext& _s;
};

}  // namespace server
