#pragma once
// The notice of a finished week: the player's final place on the weekly board (a medal for 1 to 3,
// "1000+" when unranked), the reward it brought or a no-reward line, and a word of encouragement.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "framework/PopupBase.h"

#include <array>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Puzzle {

class RankSettlementBorder : public OrvoFramework::PopupBase {
public:
    engine::Ref<engine::Image> icon;
    std::array<engine::Sprite, 3> iconSprites;
    engine::Ref<engine::Text> rankLabel;
    /// The reward line (its parent shows or hides with it) and the line shown instead without a reward.
    engine::Ref<engine::Text> rewardLabel;
    engine::Ref<engine::GameObject> rewardLine;
    engine::Ref<engine::GameObject> noRewardLabel;
    /// Shown one at a time: first place; a reward below first place; no reward.
    std::array<engine::Ref<engine::GameObject>, 3> encourageLabels;

    /// Fills the notice from the player record's last settlement.
    void Init();
    /// Plays `btn`, marks the settlement as seen and closes.
    void OnClickConfirmBtn();

    /// The place text below the medals: "1000+" for 0 and below, else the place.
    static std::string PlaceText(int index);
    /// Fen as yuan with two decimals and "元".
    static std::string Yuan(int fen);
};

}  // namespace Puzzle
