/*
 * Draws either a claimable weekly reward with its deadline, or the player's present weekly place,
 * the amount its bracket pays and the time left in the week. UpdateReward chooses between the two
 * by RankManager's MyReward. OnUpdate runs the countdown and, once it has run out, asks for the
 * rewards again through OnUpdateReward, which redraws on the answer. A claim goes from
 * OnClickWithdrawBtn to OnClaimed, with _claiming blocking further taps until the rewards have
 * been read again or a settle time has passed.
 */
#include "puzzle/ranking/MyWeeklyRewardPanel.h"

#include "engine/SkeletonAnimation.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "framework/TimeManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/cash/RedPacketRecord.h"
#include "puzzle/ranking/RankExplainBorder.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/ranking/RankSettlementBorder.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"

#include <algorithm>

namespace Puzzle {

namespace {

void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

engine::DateTime ZoneNow() {
    return RankManager::ToServerZone(RqServerHelper::Now(), RankManager::ServerUtcOffsetMinutes());
}

}  // namespace

int MyWeeklyRewardPanel::IconIndex(int degree, int childCount) {
    // An empty parent gives -1, which matches no child in UpdateIcon and keeps clamp from getting
    // an upper bound below its lower one. With 4 icons, degree 7 gives 3 and degree -2 gives 0.
    if (childCount <= 0) return -1;
    return std::clamp(degree, 0, childCount - 1);
}

std::string MyWeeklyRewardPanel::PlaceText(int position, bool ranked) {
    return ranked ? "第" + std::to_string(position) + "名" : "未上榜";
}

std::string MyWeeklyRewardPanel::LeftText(int64_t seconds) {
    // Clamped while still 64-bit, so the cast to int cannot overflow: -5 becomes 0, and 3000000000
    // becomes 2147483647.
    const int64_t shown = std::clamp<int64_t>(seconds, 0, INT32_MAX);
    return OrvoFramework::TimeManager::ConvertSecondsToDHM(int(shown), "天|时|分");
}

void MyWeeklyRewardPanel::OnEnable() {
    _bindListener = RqServerHelper::bindWechatEvent().AddListener([this] { OnUpdateReward(); });
    if (claimAnimation) claimAnimation->gameObject().SetActive(false);
    // 0 stands for no week end seen yet: the first update that draws the week's countdown only
    // stores the end and does not compare it with one from before the panel was hidden.
    _weekEndTicks = 0;
    UpdateReward();
    UpdatableKinetic::OnEnable();
}

void MyWeeklyRewardPanel::OnDisable() {
    UpdatableKinetic::OnDisable();
    if (_bindListener >= 0) RqServerHelper::bindWechatEvent().RemoveListener(_bindListener);
    _bindListener = -1;
}

void MyWeeklyRewardPanel::OnUpdateReward() {
    _requestedAt = world().time().realtimeSinceStartup;
    engine::Ref<MyWeeklyRewardPanel> self(this);
    RqServerHelper::GetMyWeeklyRewardData([self] {
        if (MyWeeklyRewardPanel* panel = self.Get()) {
            panel->_requestedAt = -1;
            // The timer of the last claim must stop here: left running, it could clear _claiming
            // in the middle of the next claim.
            panel->_settle.Stop();
            panel->_claiming = false;
            panel->UpdateReward();
        }
    });
}

void MyWeeklyRewardPanel::UpdateReward() {
    RankManager* ranks = RankManager::TryInstance();
    const WeeklyRewardData* reward = ranks ? ranks->MyReward() : nullptr;
    Show(preWeekRewardTip.Get(), reward != nullptr);
    Show(getBtn.Get(), reward != nullptr);
    Show(descLabel.Get(), reward == nullptr);
    if (reward) {
        if (rankLabel) rankLabel->text = PlaceText(reward->rankIndex, true);
        if (rewardLabel) rewardLabel->text = RankSettlementBorder::Yuan(reward->reward);
        UpdateIcon(reward->rankIndex);
        return;
    }
    engine::Ref<MyWeeklyRewardPanel> self(this);
    // The labels keep their text until the answer comes. No entry counts as position -1; when no
    // bracket fits, the texts are 未上榜 and 0元.
    RqServerHelper::GetMyRank(RankManager::kWeeklyRankName, [self](const std::optional<RankData>& mine) {
        MyWeeklyRewardPanel* panel = self.Get();
        RankManager* ranks = RankManager::TryInstance();
        // A reward that arrived meanwhile is drawn instead.
        if (!panel || !ranks || ranks->MyReward()) return;
        const int position = mine ? mine->index : -1;
        const WeeklyRankWithdrawConfig* bracket = ranks->GetWeeklyRankWithdrawConfig(position);
        if (panel->rankLabel) panel->rankLabel->text = PlaceText(position, bracket != nullptr);
        if (panel->rewardLabel)
            panel->rewardLabel->text = bracket ? RankSettlementBorder::Yuan(bracket->cash) : "0元";
        panel->UpdateIcon(position);
    });
}

void MyWeeklyRewardPanel::UpdateIcon(int position) {
    if (!rankIcons) return;
    RankManager* ranks = RankManager::TryInstance();
    const WeeklyRankWithdrawConfig* bracket = ranks ? ranks->GetWeeklyRankWithdrawConfig(position) : nullptr;
    engine::Transform& parent = rankIcons->transform();
    const int count = int(parent.childCount());
    // The icon follows the bracket's degree, not the place itself; a place without a bracket gets
    // the first icon, if there is one.
    const int shown = IconIndex(bracket ? bracket->degree : 0, count);
    for (int i = 0; i < count; ++i) parent.GetChild(i)->gameObject().SetActive(i == shown);
}

void MyWeeklyRewardPanel::OnUpdate() {
    RankManager* ranks = RankManager::TryInstance();
    const WeeklyRewardData* reward = ranks ? ranks->MyReward() : nullptr;
    const engine::DateTime zoneNow = ZoneNow();
    int64_t left = 0;
    bool runOut = false;
    if (reward) {
        if (timeLabel) timeLabel->text = "--";
        // A date that gives no value counts as 0: the label shows no time left, but only a
        // negative value counts as run out, so no new request follows.
        left = RankManager::SecondsUntil(reward->validDate, zoneNow).value_or(0);
        if (rewardTimeLabel) rewardTimeLabel->text = LeftText(left);
        runOut = left < 0;
    } else {
        left = RankManager::SecondsToWeekEnd(zoneNow);
        if (timeLabel) timeLabel->text = LeftText(left);
        const int64_t weekEnd = zoneNow.ticks() + left * engine::TimeSpan::kTicksPerSecond;
        // Rounded to the minute: the truncated seconds make the computed end wobble by under a second.
        const int64_t weekEndMinute = weekEnd / engine::TimeSpan::kTicksPerMinute;
        // _weekEndTicks holds whole minutes, the unit of weekEndMinute. An end later than the
        // stored one means that a new week has begun, and it is stored at once for the next
        // comparison.
        runOut = _weekEndTicks != 0 && weekEndMinute > _weekEndTicks;
        _weekEndTicks = weekEndMinute;
    }
    if (runOut) {
        AskAgainWhenDue(world().time().realtimeSinceStartup);
    } else {
        _retryDelay = kRetryFirstSeconds;
        _nextRequestAt = 0;
    }
}

void MyWeeklyRewardPanel::AskAgainWhenDue(double now) {
    // A negative _requestedAt means that no request is out. The answer is what resets it, so the
    // timeout keeps a request without an answer from blocking later ones for good.
    const bool inFlight = _requestedAt >= 0 && now - _requestedAt < kRequestTimeoutSeconds;
    if (inFlight || now < _nextRequestAt) return;
    OnUpdateReward();
    // Set before the delay is doubled: with a first delay d the pauses are d, 2d, 4d and so on, up
    // to kRetryMaxSeconds.
    _nextRequestAt = now + _retryDelay;
    _retryDelay = std::min(_retryDelay * 2, kRetryMaxSeconds);
}

void MyWeeklyRewardPanel::OnClickWithdrawBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (_claiming) return;
    engine::Ref<MyWeeklyRewardPanel> self(this);
    // The result becomes the tap guard: false leaves the button free at once, true holds it until
    // a callback settles the claim.
    _claiming = RqServerHelper::WeeklyWithdraw(
        [self] {
            if (MyWeeklyRewardPanel* panel = self.Get()) panel->OnClaimed();
        },
        [self] {
            if (MyWeeklyRewardPanel* panel = self.Get()) panel->_claiming = false;
        });
}

void MyWeeklyRewardPanel::OnClaimed() {
    RankManager* ranks = RankManager::TryInstance();
    if (const WeeklyRewardData* reward = ranks ? ranks->MyReward() : nullptr) {
        if (const WeeklyRankWithdrawConfig* bracket = ranks->GetWeeklyRankWithdrawConfig(reward->rankIndex))
            TrackHelper::GetCash(bracket->degree, TrackHelper::kCashRank);
        // Paid, so no longer claimable: a tap before the refreshed list below arrives claims nothing.
        for (WeeklyRewardData& r : ranks->myRewards)
            if (&r == reward) r.isValid = false;
    }
    // The reward just paid is still listed until the rewards come again: a tap meanwhile sends nothing.
    _claiming = true;
    // Started before OnUpdateReward, whose answer stops it; started afterwards, it would outlive
    // an answer that came at once.
    _settle.Stop();
    _settle = StartRoutine(FreeClaimAfter(kClaimSettleSeconds));
    OnUpdateReward();
    if (claimAnimation) {
        claimAnimation->gameObject().SetActive(true);
        claimAnimation->SetAnimation(0, "animation", false);
    }
}

// Fallback for a refresh that brings no answer: without it _claiming would stay true and later
// taps would send nothing.
engine::Routine MyWeeklyRewardPanel::FreeClaimAfter(float seconds) {
    co_await engine::WaitRealtime(seconds);
    _claiming = false;
}

void MyWeeklyRewardPanel::OnClickRuleBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RankExplainBorder>();
    TrackHelper::Track(TrackHelper::kRankExplainTrigger);
}

void MyWeeklyRewardPanel::OnClickRecordBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // The withdrawal records list the tier withdrawals and the weekly claims together.
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RedPacketRecord>();
}

}  // namespace Puzzle
