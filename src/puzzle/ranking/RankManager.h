#pragma once
// The weekly-leaderboard state of the run: the reward brackets of each board and the player's weekly
// rewards, both as last received from the game server (RqServerHelper fills them), and the board names.
// Lives across scene changes; nothing here is persisted. Main thread only.

#include "engine/time/DateTime.h"
#include "framework/VelaSingleton.h"
#include "puzzle/ranking/RankType.h"
#include "puzzle/ranking/WeeklyRankWithdrawConfig.h"
#include "puzzle/ranking/WeeklyRewardData.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Puzzle {

class RankManager : public OrvoFramework::VelaSingleton<RankManager> {
public:
    /// The board whose brackets and rewards the weekly panel uses.
    static constexpr const char* kWeeklyRankName = "weeklyBestScore";

    /// Reward brackets per board name, each list in the server's order; empty until loaded.
    std::map<std::string, std::vector<WeeklyRankWithdrawConfig>> weeklyRankConfigs;
    /// The player's weekly rewards in the server's order, as last received.
    std::vector<WeeklyRewardData> myRewards;

    /// The name a board is sent under: "bestScore" for BEST_SCORE, "totalPay" for WITH_DRAW,
    /// "weeklyBestScore" for every other value.
    static std::string GetRankName(RankType type);

    /// The first reward in `myRewards` that is claimable now, or nullptr. The pointer lives until
    /// `myRewards` changes.
    const WeeklyRewardData* MyReward() const;
    /// The first bracket of the weekly board holding position `index`, or nullptr when none does or the
    /// brackets have not arrived.
    const WeeklyRankWithdrawConfig* GetWeeklyRankWithdrawConfig(int index) const;

    /// Forgets what belongs to the player who logs off: the weekly rewards, and (through `playerEpoch`)
    /// the own entries and pages the leaderboards keep. The brackets stay: they are the same for all.
    void ClearPlayer();
    /// Raised by ClearPlayer; a leaderboard that remembers another epoch drops its page and own entry.
    int playerEpoch() const { return _playerEpoch; }

    // The weekly board's clock. The server runs its weeks (Monday 00:00 to Sunday 24:00) and writes its
    // reward dates in its own time zone, so count-downs are reckoned there, whatever the device's zone.

    /// Minutes east of UTC of the server's zone: ConstantSetting's "SERVER_UTC_OFFSET_MINUTES", else 480.
    static int ServerUtcOffsetMinutes();
    /// `serverNow` (an instant, such as RqServerHelper::Now()) as wall time of the server's zone.
    static engine::DateTime ToServerZone(engine::DateTime serverNow, int utcOffsetMinutes);
    /// Whole seconds (truncated) from the server-zone wall time `zoneNow` to the end of its week: 00:00
    /// of the day after the week's Sunday, the week's Sunday being today on a Sunday.
    static int64_t SecondsToWeekEnd(engine::DateTime zoneNow);
    /// Whole seconds (truncated, may be negative) from `zoneNow` to the server-zone date-time `text`;
    /// nullopt when the text does not read as a date.
    static std::optional<int64_t> SecondsUntil(const std::string& text, engine::DateTime zoneNow);

private:
    int _playerEpoch = 0;
};

}  // namespace Puzzle
