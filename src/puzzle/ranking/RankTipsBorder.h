#pragma once
// The leaderboards' tips dialog: a gift of refresh items. Its confirm button plays `btn`, adds
// kRefreshItems refresh items to the player record (saved at once), redraws the in-game counter and
// closes; a second press while it closes adds nothing. No screen opens it yet.

#include "framework/PopupBase.h"

namespace Puzzle {

class RankTipsBorder : public OrvoFramework::PopupBase {
public:
    /// Refresh items the confirm button adds.
    static constexpr int kRefreshItems = 3;

    void OnClickConfirmBtn();
};

}  // namespace Puzzle
