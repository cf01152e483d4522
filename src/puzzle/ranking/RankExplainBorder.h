#pragma once
// The leaderboards' rules dialog, with two tabs: the rules text and the weekly reward brackets
// (WeeklyRankRewardPanel). Opens on the rules. The plain edition has neither the withdrawn board nor
// weekly rewards: its template shows the rules alone (no rewards tab).

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/PopupBase.h"

namespace engine {
class Toggle;
}

namespace Puzzle {

class RankExplainBorder : public OrvoFramework::PopupBase {
public:
    enum Tab { kRules = 0, kRewards = 1 };

    engine::Ref<engine::Toggle> ruleToggle;
    engine::Ref<engine::Toggle> rewardToggle;
    /// The contents of the two tabs.
    engine::Ref<engine::GameObject> rulePage;
    engine::Ref<engine::GameObject> rewardPage;

    /// A tab was pressed: plays `btn` and shows it (a selected tab stays selected).
    void OnClickToggle(Tab tab);
    /// Plays `btn` and closes.
    void OnClickClose();
    Tab selected() const { return _selected; }

    /// The rules as the game and its server keep them, for the cash edition or the plain one.
    static const char* RulesText(bool cashEdition);

protected:
    void OnEnableProc() override;

private:
    void Select(Tab tab);
    Tab _selected = kRules;
};

}  // namespace Puzzle
