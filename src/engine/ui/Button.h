#pragma once
// A pressable control that runs its listeners when clicked.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

/// Clicked when the pointer goes down on it and comes up over it, while interactable (and not turned into
/// a scroll by a scroll view above it). The look follows Selectable's transition (a colour tint by default).
class Button : public Selectable {
public:
    UiEvent<> onClick;

    bool OnPointerClick(PointerEvent& e) override;
    /// Runs the listeners as a click would, if interactable.
    void Click();
};

}  // namespace engine
