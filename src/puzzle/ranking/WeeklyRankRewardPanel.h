#pragma once
// The weekly board's reward brackets as a scrolling list (the rewards tab of the rules dialog), bound to
// RankManager's "weeklyBestScore" brackets, which later answers refill in place.

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class RecycledList;
}

namespace Puzzle {

class WeeklyRankRewardPanel : public engine::Component {
public:
    engine::Ref<engine::RecycledList> scrollView;

protected:
    void Start() override;
    void OnEnable() override;
};

}  // namespace Puzzle
