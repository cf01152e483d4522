#pragma once
// One reward bracket row: an icon chosen by the row's place in the list, the places ("1", "4-10") and the
// amount.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "puzzle/ranking/WeeklyRankWithdrawConfig.h"

#include <string>

namespace engine {
class Text;
}

namespace Puzzle {

class WeeklyRankRewardItem : public engine::Component {
public:
    /// Parent of the row icons, one child per row style.
    engine::Ref<engine::GameObject> iconRoot;
    engine::Ref<engine::Text> rankLabel;
    engine::Ref<engine::Text> rewardLabel;

    /// Row `index` of the list, showing `config`.
    void Init(int index, const WeeklyRankWithdrawConfig& config);

    /// "7" for a one-place bracket, "4-10" otherwise.
    static std::string PlacesText(const WeeklyRankWithdrawConfig& config);
};

}  // namespace Puzzle
