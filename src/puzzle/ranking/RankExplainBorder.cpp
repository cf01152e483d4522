/*
 * Enabling and tab presses both go through Select, which keeps the remembered tab, the two toggles
 * and the two pages in step.
 */
#include "puzzle/ranking/RankExplainBorder.h"

#include "engine/ui/Toggle.h"
#include "puzzle/screens/SoundManager.h"

namespace Puzzle {

void RankExplainBorder::OnEnableProc() {
    Select(kRules);
}

void RankExplainBorder::OnClickToggle(Tab tab) {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySound(SoundType::btn);
    Select(tab);
}

void RankExplainBorder::OnClickClose() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySound(SoundType::btn);
    Close();
}

void RankExplainBorder::Select(Tab tab) {
    _selected = tab;
    // Set without notifying, so that moving the toggles from code does not raise their change
    // events and come back here as another press.
    if (ruleToggle) ruleToggle->SetIsOnWithoutNotify(tab == kRules);
    if (rewardToggle) rewardToggle->SetIsOnWithoutNotify(tab == kRewards);
    if (rulePage) rulePage->SetActive(tab == kRules);
    if (rewardPage) rewardPage->SetActive(tab == kRewards);
}

}  // namespace Puzzle
