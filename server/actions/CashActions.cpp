/*
 * Serves the tier withdrawals: it lists the tiers, takes a request, and carries the resulting
 * order through review and payout. Withdraw loads the player's row for update, tests it against
 * the tier, subtracts the amount and inserts an order whose due moment comes from DueMs. The
 * payout worker's steps come later in separate calls: ClaimPayouts hands out orders to pay, and
 * SettlePayout records how a payment ended. The boards are told through Remember, so a change to a
 * player's amounts here is followed by that call.
 */
#include "server/actions/CashActions.h"

#include "server/FraudSignals.h"

namespace server {

namespace {

// Records a player's record list shows at most.
constexpr std::int64_t kMaxRecords = 200;

}  // namespace

using Lock = StoreConnection::Lock;

Json CashActions::GetWithdrawConfig() const {
    Json tiers = Json::object();
    for (const WithdrawTier& tier : _s.config.tiers) {
        Json item = Json::object();
        item["cash"] = tier.cash;
        item["logindaylimit"] = tier.loginDayLimit;
        item["videonumlimit"] = tier.videoNumLimit;
        item["levellimit"] = tier.levelLimit;
        tiers[std::to_string(tier.id)] = std::move(item);
    }
    Json answer = Answer(ec::kOk);
    answer["withdrawConfig"] = std::move(tiers);
    return answer;
}

// Three outcomes are possible: now, a moment after the hold, or kAwaitsReviewer, which as the
// largest 64-bit value no clock reaches. With a hold of 86400 seconds, a player never paid before
// is due at now + 86,400,000 ms; once EverPaid answers true, the order is due at once.
std::int64_t CashActions::DueMs(WriteContext& w, std::int64_t playerId, std::int64_t cash) const {
    using Mode = ServerConfig::ReviewMode;
    const Mode mode = _s.config.reviewMode;
    if (mode == Mode::kOff) return w.now;
    const bool trusted = w.store.EverPaid(playerId);
    if (mode == Mode::kManual) {
        // A threshold of 0 turns the amount test off, and the threshold itself still passes: with
        // 5000 set, 5000 fen is not large but 5001 is.
        const bool large = _s.config.manualReviewAboveFen > 0 && cash > _s.config.manualReviewAboveFen;
        return trusted && !large ? w.now : kAwaitsReviewer;
    }
    return trusted ? w.now : w.now + _s.config.firstWithdrawalHoldSeconds * 1000;
}

Json CashActions::Withdraw(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto type = json::String(request, "type");
    auto openId = json::String(request, "openid");
    auto packageName = json::String(request, "packagename");
    auto degree = json::Int(request, "degree");
    if (!playerId || !type || !openId || !packageName || !degree || *type != "cash")
        return Answer(ec::kMissing);
    const std::int64_t now = w.now;
    // One clock reading gives the budget day, the insert time and the due moment, so a request
    // running across midnight is still counted and stored under one day.
    const std::int64_t today = _s.calendar.DayOf(now);
    std::optional<PlayerRow> found = w.store.LoadPlayer(*playerId, Lock::kForUpdate);
    if (!found) return Answer(ec::kNoPlayer);
    PlayerRow& player = *found;
    // Money leaves only to the WeChat identity bound to this player.
    if (!player.openId || openId->empty() || *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    const WithdrawTier* tier = _s.config.FindTier(*degree);
    if (tier == nullptr) return Answer(ec::kNoTier);

    // The lambda holds player by reference, so it reports the totals as they stand when it is
    // called; the success answer at the end relies on this to show the new ones. A refusal still
    // has ec kOk, and the client tells the reason from status.
    auto refuse = [&](int status) {
        Json answer = Answer(ec::kOk);
        answer["status"] = status;
        answer["totalcash"] = player.totalCash;
        answer["totalpay"] = player.totalPay;
        answer["orderid"] = "";
        return answer;
    };
    if (player.banned) return refuse(kBannedStatus);
    if (w.store.CountTierWithdrawals(player.id, tier->id) >= tier->countLimit) return refuse(-1);
    if (player.loginDay < tier->loginDayLimit) return refuse(-2);
    if (player.videoNum < tier->videoNumLimit) return refuse(-3);
    if (player.maxLevel < tier->levelLimit) return refuse(-4);
    if (player.totalCash < tier->cash) return refuse(-5);
    // A limit of 0 means no day budget and skips the lock. Filling the budget exactly is allowed:
    // with 10000 as the limit and 9800 used, a tier of 200 passes and one of 300 gets -6.
    if (tier->dailyAmountLimit > 0 &&
        w.store.LockTierDay(tier->id, today) + tier->cash > tier->dailyAmountLimit) {
        return refuse(-6);
    }
    // The amount leaves the balance now and waits in review for the payout worker: until one of the
    // player's withdrawals has been paid, each waits out the first-withdrawal hold, or for a reviewer.
    const std::int64_t due = DueMs(w, player.id, tier->cash);
    if (!w.store.PayOut(player.id, tier->cash)) return Answer(ec::kServerError);
    const std::int64_t orderId =
        w.store.InsertWithdrawal({player.id, tier->id, tier->cash, OrderStatus::kInReview, today, now, due});
    // The video that opened the tier was the last one counted: the gap since it is at least as long as
    // the one since the tier opened, so a short gap is never a false alarm.
    if (tier->videoNumLimit > 0 && player.videoNum == tier->videoNumLimit) {
        const std::optional<std::int64_t> lastVideo = w.store.LastVideoMs(player.id);
        if (lastVideo && now - *lastVideo < signals::kQuickWithdrawalMs)
            w.store.NoteQuickWithdrawal(player.id, now - *lastVideo);
    }
    // The wake-up waits for the commit, since a worker woken earlier could look before the order
    // is visible and find nothing.
    w.afterCommit.push_back(_s.wakePayouts);
    player.totalCash -= tier->cash;
    player.totalPay += tier->cash;
    player.revision += 1;
    w.Remember(_s.boards, player);
    Json answer = refuse(0);
    answer["orderid"] = std::to_string(orderId);
    return answer;
}

Json CashActions::WithdrawRecord(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    if (!w.store.LoadPlayer(*playerId, Lock::kNone)) return Answer(ec::kNoPlayer);
    Json records = Json::array();
    for (const WithdrawalRecord& r : w.store.WithdrawalRecords(*playerId, kMaxRecords)) {
        Json item = Json::object();
        item["orderid"] = r.orderId;
        item["status"] = Stored(r.status);
        item["cash"] = r.cash;
        item["insertTime"] = _s.calendar.FormatTime(r.insertMs);
        if (!r.reason.empty()) item["reason"] = r.reason;
        records.push_back(std::move(item));
    }
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(records);
    return answer;
}

Json CashActions::ClaimPayouts(WriteContext& w, size_t limit, std::vector<PayoutOrder>& orders) {
    orders = w.store.ClaimPayouts(w.now, static_cast<std::int64_t>(limit));
    return Answer(ec::kOk);
}

Json CashActions::SettlePayout(WriteContext& w, const PayoutOrder& order, bool paid, const std::string& why) {
    std::optional<SettledPayout> settled;
    try {
        settled = w.store.SettlePayout(order, paid, w.now);
    } catch (const StoreConflict&) {
        // A conflict is passed on so the caller can run the step again; the handler below would
        // turn it into a server error.
        throw;
    } catch (const StoreError& error) {
        _s.warn("payment " + order.Key() + " could not be settled (" + error.what() +
                "); the order stays paying");
        return Answer(ec::kServerError);
    }
    // Not paying any more: settled before (a repeated answer); nothing changes.
    if (!settled) return Answer(ec::kOk);
    if (!paid) {
        // Read after the settlement, so the row already carries what the settlement changed when
        // the boards receive it.
        const std::optional<PlayerRow> player = w.store.LoadPlayer(settled->playerId, Lock::kNone);
        if (!player) return Answer(ec::kServerError);
        w.Remember(_s.boards, *player);
        const bool tier = order.kind == PayoutOrder::Kind::Tier;
        _s.warn("payment " + order.Key() + " of " + std::to_string(settled->cash) + " fen to player " +
                std::to_string(settled->playerId) + " failed" + (why.empty() ? "" : " (" + why + ")") + "; " +
                (tier ? "returned to the balance" : "reward reopened"));
    }
    return Answer(ec::kOk);
}

}  // namespace server
