/*
 * Switches between the three leaderboard lists and decides what follows the opening. OnEnableProc
 * sets the tab as the popup is enabled, while OnPopAnimEnd waits for the opening animation and
 * then takes at most one of its three branches.
 */
#include "puzzle/ranking/RankPanel.h"

#include "engine/GameObject.h"
#include "engine/ui/Toggle.h"
#include "framework/PopupManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/ranking/LeaderboardBase.h"
#include "puzzle/ranking/RankExplainBorder.h"
#include "puzzle/ranking/RankSettlementBorder.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace Puzzle {

void RankPanel::OnEnableProc() {
    if (cashToggle) cashToggle->gameObject().SetActive(PlatformManager::IsRedPackVersion());
    Select(kWeekly);
}

void RankPanel::OnPopAnimEnd() {
    UserGameData& record = UserGameDataManager::Instance().data;
    OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::TryInstance();
    if (!record.isOpenRank) {
        if (popups) popups->ShowDialog<RankExplainBorder>();
        // RankButton reads this flag too: setting it removes the finger and the first-visit reason
        // for the dot.
        record.isOpenRank = true;
        return;
    }
    if (UserGameDataManager::Instance().IsLogin() && !record.rankHistory.isShowSettlement) {
        if (RankSettlementBorder* notice = popups ? popups->ShowDialog<RankSettlementBorder>() : nullptr)
            notice->Init();
        // Leaves without an advertisement. The notice is marked as seen only by its confirm
        // button, so an unconfirmed one returns at a later opening.
        return;
    }
    if (AdManager* ads = AdManager::TryInstance()) ads->ShowOptimizedInter(kAdSituation);
}

void RankPanel::OnClickToggle(Tab tab) {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // Without the cash edition its tab is hidden, and a request for it lands on the weekly list.
    if (tab == kCash && !PlatformManager::IsRedPackVersion()) tab = kWeekly;
    Select(tab);
}

void RankPanel::Select(Tab tab) {
    _selected = tab;
    // Both arrays follow the order of Tab, whose value is the index.
    engine::Toggle* toggles[] = {weeklyToggle.Get(), scoreToggle.Get(), cashToggle.Get()};
    LeaderboardBase* lists[] = {weeklyLeaderboard.Get(), bestLeaderboard.Get(), withdrawLeaderboard.Get()};
    // The lists going away first, so the shared own row ends with the shown list's entry.
    for (int i = 0; i < 3; ++i) {
        if (toggles[i]) toggles[i]->SetIsOnWithoutNotify(i == tab);
        if (lists[i] && i != tab) lists[i]->gameObject().SetActive(false);
    }
    if (lists[tab]) lists[tab]->gameObject().SetActive(true);
}

}  // namespace Puzzle
