/*
 * Looks up weekly rewards and brackets in the lists held here and does the weekly board's time
 * reckoning. The lookups scan in stored order and return pointers into those lists, so a result
 * must not be kept across a refill. The time helpers work in turn: ServerUtcOffsetMinutes gives
 * the zone, ToServerZone shifts an instant into it, and SecondsToWeekEnd and SecondsUntil measure
 * from the shifted time.
 */
#include "puzzle/ranking/RankManager.h"

#include "platform/ConstantSetting.h"

#include <charconv>

namespace Puzzle {

std::string RankManager::GetRankName(RankType type) {
    switch (type) {
        case RankType::BEST_SCORE:
            return "bestScore";
        case RankType::WITH_DRAW:
            return "totalPay";
        default:
            return kWeeklyRankName;
    }
}

const WeeklyRewardData* RankManager::MyReward() const {
    for (const WeeklyRewardData& reward : myRewards)
        if (reward.isValid) return &reward;
    return nullptr;
}

const WeeklyRankWithdrawConfig* RankManager::GetWeeklyRankWithdrawConfig(int index) const {
    auto found = weeklyRankConfigs.find(kWeeklyRankName);
    if (found == weeklyRankConfigs.end()) return nullptr;
    for (const WeeklyRankWithdrawConfig& bracket : found->second)
        if (bracket.startIndex <= index && index <= bracket.endIndex) return &bracket;
    return nullptr;
}

void RankManager::ClearPlayer() {
    myRewards.clear();
    ++_playerEpoch;
}

int RankManager::ServerUtcOffsetMinutes() {
    constexpr int kChinaStandardTime = 480;
    const std::optional<std::string> text =
        ConstantSetting::Instance().GetConstant("SERVER_UTC_OFFSET_MINUTES");
    if (!text) return kChinaStandardTime;
    int minutes = 0;
    // from_chars takes no leading blank or plus sign, and the end check refuses trailing text:
    // "540" is used, while "+540" and "540 min" fall back to 480.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), minutes);
    // Zones run from UTC-12 to UTC+14.
    if (error != std::errc() || end != text->data() + text->size() || minutes < -720 || minutes > 840)
        return kChinaStandardTime;
    return minutes;
}

engine::DateTime RankManager::ToServerZone(engine::DateTime serverNow, int utcOffsetMinutes) {
    // With an offset of 480, 20:00 UTC becomes 04:00 of the next day.
    const int64_t ms = serverNow.ToUnixMilliseconds() + int64_t(utcOffsetMinutes) * 60'000;
    return engine::DateTime(engine::DateTime::FromUnixMilliseconds(ms).ticks());
}

int64_t RankManager::SecondsToWeekEnd(engine::DateTime zoneNow) {
    // Days to the week's Sunday: 0 on a Sunday, 6 on a Monday.
    const int toSunday = (7 - int(zoneNow.DayOfWeek())) % 7;
    // A Wednesday (3) gives toSunday 4, so the end is 5 days after its midnight: Monday 00:00. On
    // a Sunday the remainder turns 7 into 0 and the end is the coming midnight.
    const engine::DateTime end = zoneNow.Date().AddDays(toSunday + 1);
    return (end - zoneNow).ticks() / engine::TimeSpan::kTicksPerSecond;
}

std::optional<int64_t> RankManager::SecondsUntil(const std::string& text, engine::DateTime zoneNow) {
    engine::DateTime moment;
    if (text.empty() || !engine::DateTime::TryParse(text, moment)) return std::nullopt;
    return (engine::DateTime(moment.ticks()) - zoneNow).ticks() / engine::TimeSpan::kTicksPerSecond;
}

}  // namespace Puzzle
