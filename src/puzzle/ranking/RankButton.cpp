/*
 * Derives the dot and the pointing finger from the player's record and the claimable weekly
 * reward, recomputing both at each update, so no code has to clear them.
 */
#include "puzzle/ranking/RankButton.h"

#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/ranking/RankPanel.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace Puzzle {

namespace {

// The tutorial has three steps; a larger step means it is done.
constexpr int kLastTutorialStep = 3;

}  // namespace

void RankButton::OnUpdate() {
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    const UserGameData& record = user->data;
    RankManager* ranks = RankManager::TryInstance();
    // A settlement counts only after login, the same test RankPanel makes before showing the
    // notice; an unvisited leaderboard lights the dot without login.
    const bool due = (user->IsLogin() && !record.rankHistory.isShowSettlement) || !record.isOpenRank ||
                     (ranks && ranks->MyReward());
    if (redTip) redTip->SetActive(due);
    // Step 3 still hides the finger; step 4 shows it until the first visit is recorded.
    if (finger) finger->SetActive(record.tutorialStep > kLastTutorialStep && !record.isOpenRank);
}

void RankButton::OnClick() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (UserGameDataManager::Instance().data.tutorialStep <= kLastTutorialStep) {
        if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kTutorialTip);
        return;
    }
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RankPanel>();
    TrackHelper::Track(TrackHelper::kRankTrigger);
    // Refreshes the marks now instead of at the next tick.
    OnUpdate();
}

}  // namespace Puzzle
