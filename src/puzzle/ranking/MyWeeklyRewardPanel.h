#pragma once
// The weekly reward element of the weekly leaderboard (cash-reward edition). With a claimable reward of
// an earlier week it shows its place, amount, the time left to claim it and the claim button; without
// one, the player's place this week, the reward that place would bring and the time left in the week.
//
// Requests are kept few: one claim at a time (a tap while one is out sends nothing), and when a reward's
// claim period has run out or the week has turned, one reward-data request at a time, asked again after
// a back-off (2 s doubling to 60 s) while the server still reports the reward.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/time/DateTime.h"
#include "framework/UpdatableKinetic.h"

#include <cstdint>
#include <string>

namespace engine {
class SkeletonAnimation;
class Text;
}  // namespace engine

namespace Puzzle {

class MyWeeklyRewardPanel : public OrvoFramework::UpdatableKinetic {
public:
    /// Real seconds before an unanswered reward-data request no longer holds back the next one.
    static constexpr double kRequestTimeoutSeconds = 15;
    /// Back-off between reward-data requests while the time left stays below zero.
    static constexpr double kRetryFirstSeconds = 2;
    static constexpr double kRetryMaxSeconds = 60;
    /// Real seconds a paid claim keeps the button from sending while the rewards are asked anew (the
    /// list that arrives frees it sooner).
    static constexpr float kClaimSettleSeconds = 3;
    /// Tip when the claim has no bound WeChat account to pay to.
    static constexpr const char* kLoginFirstTip = "请先登录微信";

    /// Parent of the tier icons: child 0 for no reward, child d for tier d.
    engine::Ref<engine::GameObject> rankIcons;
    engine::Ref<engine::Text> rankLabel;
    engine::Ref<engine::Text> timeLabel;
    engine::Ref<engine::Text> rewardLabel;
    engine::Ref<engine::Text> rewardTimeLabel;
    engine::Ref<engine::GameObject> preWeekRewardTip;
    engine::Ref<engine::GameObject> descLabel;
    engine::Ref<engine::GameObject> getBtn;
    /// The claim celebration, with the clip "animation"; its object is shown while it plays.
    engine::Ref<engine::SkeletonAnimation> claimAnimation;

    /// The claim button.
    void OnClickWithdrawBtn();
    /// The rules dialog and "rank_explain_trigger".
    void OnClickRuleBtn();
    /// The withdrawal records popup (RedPacketRecord), which lists the weekly claims too.
    void OnClickRecordBtn();
    /// Once a second: the count-down, and a new request when it has run out.
    void OnUpdate() override;

    /// Draws the reward from RankManager (and, without a claimable one, the own weekly entry).
    void UpdateReward();
    /// Asks for the reward data again and draws it when it arrives.
    void OnUpdateReward();
    /// Shows the tier icon of `position` (the first when no bracket holds it).
    void UpdateIcon(int position);

    /// The child of a parent with `childCount` children that tier `degree` shows: clamped into range;
    /// -1 when there are no children.
    static int IconIndex(int degree, int childCount);
    /// "第7名", or "未上榜" when `ranked` is false.
    static std::string PlaceText(int position, bool ranked);
    /// `seconds` as "02天05时30分"; below zero shows as zero.
    static std::string LeftText(int64_t seconds);

    bool claiming() const { return _claiming; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnClaimed();
    void AskAgainWhenDue(double now);

    int _bindListener = -1;
    bool _claiming = false;
    engine::RoutineHandle _settle;
    engine::Routine FreeClaimAfter(float seconds);
    /// Real time of the last reward-data request (negative: none out) and the wait before the next.
    double _requestedAt = -1;
    double _nextRequestAt = 0;
    double _retryDelay = kRetryFirstSeconds;
    /// The end of the week the count-down ran to; a later one means the week has turned.
    int64_t _weekEndTicks = 0;
};

}  // namespace Puzzle
