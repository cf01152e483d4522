#pragma once
// The button that opens the leaderboards, on the start screen and in the game. Its attention dot shows
// while something waits for the player there (the first visit, an unseen settlement, a claimable weekly
// reward); the pointing finger invites a player who has finished the tutorial to the first visit.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/UpdatableKinetic.h"

namespace Puzzle {

class RankButton : public OrvoFramework::UpdatableKinetic {
public:
    /// Tip while the tutorial runs.
    static constexpr const char* kTutorialTip = "请先完成引导！";

    engine::Ref<engine::GameObject> redTip;
    engine::Ref<engine::GameObject> finger;

    /// Sound, then the tip while the tutorial runs, else the rank panel and "rank_trigger".
    void OnClick();
    /// Once a second: the dot and the finger.
    void OnUpdate() override;
};

}  // namespace Puzzle
