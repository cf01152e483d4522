#pragma once
// One leaderboard list: the first page (up to 50 entries, shown by position) in a recycled scroll view,
// and the player's own row. A page is kept and reused for 60 s of game time, so flipping between the
// tabs costs no requests; a page request without answer leaves the list as it was and asks again at the
// next activation. The three boards differ only by `type` (and the weekly one by its reward element).

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "puzzle/ranking/RankData.h"
#include "puzzle/ranking/RankType.h"

#include <optional>
#include <vector>

namespace engine {
class RecycledList;
}

namespace Puzzle {

class MyRankInfo;

class LeaderboardBase : public engine::Component {
public:
    /// Game seconds a received page is shown again without asking.
    static constexpr float kPageReuseSeconds = 60;
    /// Tip of a page that could not be read (the game's network tip, one line on the toast).
    static constexpr const char* kNetworkTip = "网络错误！请稍后重试！";

    RankType type = RankType::WEEKLY;
    engine::Ref<engine::RecycledList> scrollView;
    engine::Ref<MyRankInfo> myRankInfo;
    /// The own entry of the last page, or none.
    std::optional<RankData> myData;
    /// The entries shown, by position.
    std::vector<RankData> otherDatas;
    /// Shown over the list while a received page holds no entries.
    engine::Ref<engine::GameObject> emptyTip;

    /// Whether a page received at game time `receivedAt` (0: none yet) is still fresh at `now`.
    static bool PageFresh(float receivedAt, float now);
    /// Takes a page received at game time `now`: the own entry (drawn in the own row when
    /// `redrawOwnRow`) and the list sorted by position (stable for equal ones).
    void ApplyPage(const std::optional<RankData>& mine, std::vector<RankData> list, float now,
                   bool redrawOwnRow = true);
    /// True while a page request is out.
    bool requesting() const { return _requesting; }
    float pageTime() const { return _time; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void RequestPage();

    float _time = 0;
    bool _requesting = false;
    int _epoch = 0;
    int _bindListener = -1;
};

/// The all-time best scores.
class ScoreLeaderboard : public LeaderboardBase {};

/// This week's best scores (players bound to WeChat), with the weekly reward element.
class WeeklyLeaderboard : public LeaderboardBase {
public:
    /// Shown only in the cash-reward edition.
    engine::Ref<engine::GameObject> rewardInfo;

protected:
    void OnEnable() override;
};

/// The withdrawn totals (cash-reward edition).
class WithdrawLeaderboard : public LeaderboardBase {};

}  // namespace Puzzle
