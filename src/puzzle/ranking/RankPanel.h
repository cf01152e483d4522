#pragma once
// The leaderboard popup: three tabs (this week's best, best ever, withdrawn totals; the last only in the
// cash-reward edition), each a LeaderboardBase list, and the own row they share. It always opens on the
// weekly tab. Once it is open it shows, in this order of preference, the rules on the very first opening,
// the settlement notice of a finished week to a logged-in player who has not seen it, or an
// interstitial advertisement ("UI_Rank").

#include "engine/Object.h"
#include "framework/PopupBase.h"

namespace engine {
class Toggle;
}

namespace Puzzle {

class LeaderboardBase;
class MyRankInfo;

class RankPanel : public OrvoFramework::PopupBase {
public:
    /// The interstitial's situation.
    static constexpr const char* kAdSituation = "UI_Rank";
    enum Tab { kWeekly = 0, kScore = 1, kCash = 2 };

    engine::Ref<LeaderboardBase> weeklyLeaderboard;
    engine::Ref<LeaderboardBase> bestLeaderboard;
    engine::Ref<LeaderboardBase> withdrawLeaderboard;
    engine::Ref<MyRankInfo> myRankInfo;
    engine::Ref<engine::Toggle> weeklyToggle;
    engine::Ref<engine::Toggle> scoreToggle;
    engine::Ref<engine::Toggle> cashToggle;

    /// A tab was pressed: plays `btn`, selects it (a selected tab stays selected) and shows its list.
    void OnClickToggle(Tab tab);
    /// The tab on show.
    Tab selected() const { return _selected; }

protected:
    void OnEnableProc() override;
    void OnPopAnimEnd() override;

private:
    void Select(Tab tab);

    Tab _selected = kWeekly;
};

}  // namespace Puzzle
