/*
 * Feeds a recycling list from the weekly reward brackets that RankManager holds. Start installs
 * the row binder, and OnEnable sets the count again and returns to the top; both look the brackets
 * up afresh through one helper instead of keeping a copy.
 */
#include "puzzle/ranking/WeeklyRankRewardPanel.h"

#include "engine/GameObject.h"
#include "engine/ui/RecycledList.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/ranking/WeeklyRankRewardItem.h"

namespace Puzzle {

namespace {

// Null without a manager or a weekly entry. The pointer leads into the manager's own map, so use
// it at once and do not store it.
const std::vector<WeeklyRankWithdrawConfig>* Brackets() {
    RankManager* ranks = RankManager::TryInstance();
    if (!ranks) return nullptr;
    auto found = ranks->weeklyRankConfigs.find(RankManager::kWeeklyRankName);
    return found == ranks->weeklyRankConfigs.end() ? nullptr : &found->second;
}

int BracketCount() {
    const auto* brackets = Brackets();
    return brackets ? int(brackets->size()) : 0;
}

}  // namespace

void WeeklyRankRewardPanel::Start() {
    if (!scrollView) return;
    scrollView->bindRow = [](engine::GameObject& row, int index) {
        const auto* brackets = Brackets();
        if (!brackets || index < 0 || size_t(index) >= brackets->size()) return;
        row.SetActive(true);
        if (auto* item = row.GetComponent<WeeklyRankRewardItem>())
            item->Init(index, (*brackets)[size_t(index)]);
    };
    scrollView->SetCount(BracketCount());
}

void WeeklyRankRewardPanel::OnEnable() {
    if (!scrollView) return;
    // The brackets may have been refilled since the last showing.
    scrollView->SetCount(BracketCount());
    if (BracketCount() > 0) scrollView->ScrollTo(0);
}

}  // namespace Puzzle
