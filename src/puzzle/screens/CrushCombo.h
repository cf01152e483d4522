#pragma once
// The combo pop-up of a clearing placement made during a streak: the streak length on a burst, and a
// shake of the board. The in-game screen creates it from its template, moves it and destroys it.

#include "engine/Component.h"
#include "engine/SkeletonAnimation.h"
#include "engine/ui/Text.h"

class CrushCombo : public engine::Component {
public:
    /// The combo burst, played once ("animation") on Show.
    engine::Ref<engine::SkeletonAnimation> sgCombo;
    /// The streak length.
    engine::Ref<engine::Text> txtCombo;

    /// Shows `combo` (the streak length) in decimal, plays the burst and shakes the board.
    void Show(int combo);
};
