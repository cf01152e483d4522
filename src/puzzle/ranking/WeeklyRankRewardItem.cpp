/*
 * Fills one row of the reward list, taking the texts from the bracket and the icon from the row's
 * place in the list.
 */
#include "puzzle/ranking/WeeklyRankRewardItem.h"

#include "engine/ui/Text.h"
#include "puzzle/ranking/MyWeeklyRewardPanel.h"
#include "puzzle/ranking/RankSettlementBorder.h"

namespace Puzzle {

std::string WeeklyRankRewardItem::PlacesText(const WeeklyRankWithdrawConfig& config) {
    if (config.startIndex == config.endIndex) return std::to_string(config.startIndex);
    return std::to_string(config.startIndex) + "-" + std::to_string(config.endIndex);
}

void WeeklyRankRewardItem::Init(int index, const WeeklyRankWithdrawConfig& config) {
    if (iconRoot) {
        engine::Transform& parent = iconRoot->transform();
        const int count = parent.childCount();
        // The row number, not the bracket's `degree`, chooses the icon.
        const int shown = MyWeeklyRewardPanel::IconIndex(index, count);
        // Each child is set on each call, since a reused row may still show the icon of its former
        // place.
        for (int i = 0; i < count; ++i) parent.GetChild(i)->gameObject().SetActive(i == shown);
    }
    if (rankLabel) rankLabel->text = PlacesText(config);
    if (rewardLabel) rewardLabel->text = RankSettlementBorder::Yuan(config.cash);
}

}  // namespace Puzzle
