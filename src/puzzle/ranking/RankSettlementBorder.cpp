/*
 * Presents the player's final place of a finished week, with the reward its bracket brings. Init
 * has to be called after the dialog is shown, as RankPanel does, since it fills in all the
 * contents; confirming records the notice as seen.
 */
#include "puzzle/ranking/RankSettlementBorder.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "puzzle/ranking/RankItem.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace Puzzle {

std::string RankSettlementBorder::PlaceText(int index) {
    return index <= 0 ? "1000+" : std::to_string(index);
}

std::string RankSettlementBorder::Yuan(int fen) {
    // Shares the row's formatter, so money reads the same here as on the withdrawn board.
    return RankItem::ValueText(RankType::WITH_DRAW, fen);
}

void RankSettlementBorder::Init() {
    const int index = UserGameDataManager::Instance().data.rankHistory.index;
    const bool medal = index >= 1 && index <= 3;
    if (icon) {
        icon->gameObject().SetActive(medal);
        if (medal) icon->sprite = iconSprites[size_t(index - 1)];
    }
    if (rankLabel) {
        rankLabel->gameObject().SetActive(!medal);
        rankLabel->text = PlaceText(index);
    }
    RankManager* ranks = RankManager::TryInstance();
    const WeeklyRankWithdrawConfig* bracket = ranks ? ranks->GetWeeklyRankWithdrawConfig(index) : nullptr;
    if (noRewardLabel) noRewardLabel->SetActive(!bracket);
    if (rewardLine) rewardLine->SetActive(bracket != nullptr);
    if (bracket && rewardLabel) rewardLabel->text = Yuan(bracket->cash);
    // First place gets label 0 even without a bracket, another rewarded place label 1, and the
    // rest label 2.
    const int shown = index == 1 ? 0 : bracket ? 1 : 2;
    for (size_t i = 0; i < encourageLabels.size(); ++i)
        if (encourageLabels[i]) encourageLabels[i]->SetActive(int(i) == shown);
}

void RankSettlementBorder::OnClickConfirmBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // This ends both the dot's settlement reason in RankButton and the repeated notice in
    // RankPanel.
    UserGameDataManager::Instance().data.rankHistory.isShowSettlement = true;
    Close();
}

}  // namespace Puzzle
