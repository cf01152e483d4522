/*
 * Turns the live player record into the values the screens ask for, and writes their changes back
 * into it. The day counters pass through ReadDaily with the current network day, so even a plain
 * read can restamp the record, which is why those readers are not const. Cool-downs are stored as
 * end ticks and become seconds left only when asked for. Bound runs once when the holder awakes,
 * before other code relies on the ranges.
 */
#include "puzzle/server/UserGameDataManager.h"

#include "framework/TimeManager.h"
#include "framework/TimeValue.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"

#include "engine/Log.h"

#include <algorithm>
#include <limits>

namespace {

const RedEnvelopeConfig& Config() {
    return RedEnvelopeConfigService::Instance().redEnvelopeConfig;
}

// A stored date-time; a corrupt value out of the calendar range reads as its nearest end.
engine::DateTime FromTicks(int64_t ticks) {
    return engine::DateTime(std::clamp<int64_t>(ticks, 0, engine::DateTime::kMaxTicks),
                            engine::DateTimeKind::Local);
}

// Whole seconds from the network time to `endTicks`, truncated toward zero, clamped to 0..limit.
int SecondsLeft(int64_t endTicks, int limit) {
    // Truncation lets a cool-down finish up to a second early: 0.9 s left reads as 0, which
    // OnlineValid accepts. The upper clamp limits only the reported value: with a limit of 300, an
    // end two hours ahead reads as 300 until less than that really remains.
    const engine::TimeSpan left = FromTicks(endTicks) - OrvoFramework::TimeManager::Now();
    const int64_t seconds = left.ticks() / engine::TimeSpan::kTicksPerSecond;
    return int(std::clamp<int64_t>(seconds, 0, std::max(limit, 0)));
}

}  // namespace

void UserGameDataManager::Bound(UserGameData& record) {
    auto bound = [](int& value, int low, int high, const char* what) {
        // std::clamp requires its bounds in order, so a high below low is raised to low.
        const int kept = std::clamp(value, low, std::max(low, high));
        if (kept == value) return;
        engine::log::Warn("player record: {0} {1} is out of range; kept as {2}", what, value, kept);
        value = kept;
    };
    bound(record.totalCash, 0, kMaxFen, "totalCash");
    bound(record.totalPay, 0, kMaxFen, "totalPay");
    // The total must already be bounded, because it is the upper limit here. A record with
    // totalCash -50 and unsentCash 30 ends as 0 and 0; in the other order unsentCash would be
    // clamped against a negative limit. The same holds for videoNum and unsentVideos below.
    bound(record.unsentCash, 0, record.totalCash, "unsentCash");
    bound(record.videoNum, 0, kMaxCount, "videoNum");
    bound(record.unsentVideos, 0, record.videoNum, "unsentVideos");
    bound(record.bestScore, 0, kMaxCount, "bestScore");
    bound(record.weeklyBest, 0, kMaxCount, "weeklyBest");
    bound(record.totalScore, 0, kMaxCount, "totalScore");
    bound(record.playerId, 0, std::numeric_limits<int>::max(), "playerId");
}

bool& UserGameDataManager::isGetPlayerData() {
    return s_isGetPlayerData.Get();
}

bool UserGameDataManager::IsLogin() const {
    return data.openId && !data.openId->empty();
}

int UserGameDataManager::OnlineRedPackCount() {
    return OrvoFramework::ReadDaily(data.onlineRedPackCount, OrvoFramework::TimeManager::Today(), 0);
}

void UserGameDataManager::SetOnlineRedPackCount(int count) {
    // ReadDaily hands back a reference into the record, so the assignment changes the stored
    // counter itself.
    OrvoFramework::ReadDaily(data.onlineRedPackCount, OrvoFramework::TimeManager::Today(), 0) = count;
}

bool UserGameDataManager::OnlineMax() {
    return OnlineRedPackCount() >= Config().dailyMax;
}

int UserGameDataManager::OnlineLeftTime() const {
    return SecondsLeft(data.onlineRedPackTimeEnd, Config().redPacCoolDown);
}

bool UserGameDataManager::OnlineValid() {
    return !OnlineMax() && OnlineLeftTime() <= 0;
}

int UserGameDataManager::RefreshVideoLimit() {
    return OrvoFramework::ReadDaily(data.refreshVideoLimit, OrvoFramework::TimeManager::Today(),
                                    Config().refreshLimitDefault);
}

void UserGameDataManager::SetRefreshVideoLimit(int limit) {
    const RedEnvelopeConfig& config = Config();
    // With a configured maximum of 5, a limit of 7 is stored as 5 and -1 as 0. A negative maximum
    // counts as 0, which keeps the clamp bounds in order.
    OrvoFramework::ReadDaily(data.refreshVideoLimit, OrvoFramework::TimeManager::Today(),
                             config.refreshLimitDefault) =
        std::clamp(limit, 0, std::max(config.refreshLimitMax, 0));
}

int UserGameDataManager::VideoForRefreshLeftTime() const {
    return SecondsLeft(data.videoForRefreshTimeEnd, Config().refreshLimitInterval);
}

engine::DateTime UserGameDataManager::OnlineRedPackTimeEnd() const {
    return FromTicks(data.onlineRedPackTimeEnd);
}

void UserGameDataManager::SetOnlineRedPackTimeEnd(engine::DateTime end) {
    // Only the ticks are kept and the kind is dropped. Reading back labels them Local, so `end`
    // must be a local time.
    data.onlineRedPackTimeEnd = end.ticks();
}

engine::DateTime UserGameDataManager::VideoForRefreshTimeEnd() const {
    return FromTicks(data.videoForRefreshTimeEnd);
}

void UserGameDataManager::SetVideoForRefreshTimeEnd(engine::DateTime end) {
    data.videoForRefreshTimeEnd = end.ticks();
}

bool UserGameDataManager::GetWithdrawRecord(int index) const {
    // The range test has to come before the array access. A stored value other than 1 counts as
    // not withdrawn.
    return index >= 0 && index < UserGameData::kWithdrawTierCount && data.withdrawRecord[size_t(index)] == 1;
}
