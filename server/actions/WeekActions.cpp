#include "server/actions/WeekActions.h"

#include <algorithm>

namespace server {

namespace {

// How long a reward that can no longer be claimed is still listed to its player.
constexpr std::int64_t kListEndedRewardsMs = 7 * Calendar::kMsPerDay;
// Rewards a player's list shows at most, and payment records.
constexpr std::int64_t kMaxRewards = 20;
constexpr std::int64_t kMaxRecords = 200;

}  // namespace

using Lock = StoreConnection::Lock;

void WeekActions::Settle(WriteContext& w, std::int64_t week) {
    if (w.store.IsSettled(week)) return;
    // A week settled late (the server was down at its end) still gets the whole claim period.
    const std::int64_t validUntil =
        std::max(_s.calendar.WeekEndMs(week), w.now) + _s.config.weekRankValidityDays * Calendar::kMsPerDay;
    std::vector<RewardBracket> brackets;
    for (const WeekRankBracket& bracket : _s.config.weekRankBrackets) {
        brackets.push_back({bracket.startIndex, bracket.endIndex, bracket.cash});
    }
    w.store.SettleWeek(week, kWeeklyBoard, _s.calendar.WeekDate(week), validUntil, brackets, w.now);
}

Json WeekActions::GetWeekRankWithdrawConfig(const Json& request) const {
    if (!json::Int(request, "playerid")) return Answer(ec::kMissing);
    Json brackets = Json::array();
    for (const WeekRankBracket& bracket : _s.config.weekRankBrackets) {
        Json item = Json::object();
        item["degree"] = bracket.degree;
        item["startIndex"] = bracket.startIndex;
        item["endIndex"] = bracket.endIndex;
        item["cash"] = bracket.cash;
        item["title"] = bracket.title;
        brackets.push_back(std::move(item));
    }
    Json boards = Json::object();
    boards[kWeeklyBoard] = std::move(brackets);
    Json answer = Answer(ec::kOk);
    answer["withdrawConfig"] = std::move(boards);
    return answer;
}

Json WeekActions::GetWeekRankCanWithdrawData(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    if (!w.store.LoadPlayer(*playerId, Lock::kNone)) return Answer(ec::kNoPlayer);
    // Claimable rewards first, the one that ends soonest leading; then those paid or ended lately.
    Json rewards = Json::array();
    for (const RewardListing& r :
         w.store.ListRewards(*playerId, w.now, w.now - kListEndedRewardsMs, kMaxRewards)) {
        Json item = Json::object();
        item["rankName"] = r.rankName;
        item["rankIndex"] = r.rankIndex;
        item["rankValue"] = r.rankValue;
        item["cash"] = r.cash;
        item["recordDate"] = r.recordDate;
        item["validDay"] = _s.calendar.FormatTime(r.validUntilMs);
        item["isValid"] = r.claimable ? 1 : 0;
        rewards.push_back(std::move(item));
    }
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(rewards);
    return answer;
}

Json WeekActions::WeekRankWithdraw(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto openId = json::String(request, "openid");
    auto packageName = json::String(request, "packagename");
    auto rankName = json::String(request, "rankName");
    auto rankIndex = json::Int(request, "rankIndex");
    auto recordDate = json::String(request, "recordDate");
    if (!playerId || !openId || !packageName || !rankName || !rankIndex || !recordDate ||
        recordDate->size() > kMaxTextMember) {
        return Answer(ec::kMissing);
    }
    std::optional<PlayerRow> found = w.store.LoadPlayer(*playerId, Lock::kForUpdate);
    if (!found) return Answer(ec::kNoPlayer);
    PlayerRow& player = *found;
    if (!player.openId || openId->empty() || *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    if (*rankName != kWeeklyBoard) return Answer(ec::kNoTier);
    if (player.banned) return Answer(ec::kBanned);

    const std::optional<RewardClaim> reward = w.store.FindReward(player.id, *rankName, *recordDate);
    if (!reward || reward->rankIndex != *rankIndex) return Answer(ec::kNoReward);
    if (reward->taken) return Answer(ec::kRewardTaken);
    if (w.now >= reward->validUntilMs) return Answer(ec::kRewardExpired);
    // The reward is paid to WeChat on top of the balance: it adds to the withdrawn total only. The
    // record's unique reward id keeps a second payment out even if the checks above were wrong (a
    // conflict, after which the request runs again and finds the reward taken).
    const std::int64_t orderId =
        w.store.InsertWeekWithdrawal(reward->rewardId, player.id, OrderStatus::kInReview, w.now);
    w.store.PayReward(player.id, reward->cash);
    w.afterCommit.push_back(_s.wakePayouts);
    player.totalPay += reward->cash;
    player.weeklyPaid += reward->cash;
    player.revision += 1;
    w.Remember(_s.boards, player);
    Json answer = Answer(ec::kOk);
    answer["totalpay"] = player.totalPay;
    answer["orderid"] = orderId;
    return answer;
}

Json WeekActions::WeekRankWithdrawRecord(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    if (!w.store.LoadPlayer(*playerId, Lock::kNone)) return Answer(ec::kNoPlayer);
    Json records = Json::array();
    for (const WeekWithdrawalRecord& r : w.store.WeekWithdrawalRecords(*playerId, kMaxRecords)) {
        Json item = Json::object();
        item["orderid"] = r.orderId;
        item["status"] = Stored(r.status);
        item["rankName"] = r.rankName;
        item["rankIndex"] = r.rankIndex;
        item["cash"] = r.cash;
        item["recordDate"] = r.recordDate;
        item["insertTime"] = _s.calendar.FormatTime(r.insertMs);
        records.push_back(std::move(item));
    }
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(records);
    return answer;
}

}  // namespace server
