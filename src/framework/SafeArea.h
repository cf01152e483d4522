#pragma once
// Fits a UI element into the screen's safe area (clear of notches and rounded corners).

#include "engine/Component.h"

namespace OrvoFramework {

/// Sits on an element with a RectTransform, normally a full-screen panel with no size offset. When it is
/// created it sets the element's anchors to the safe area as fractions of the screen; later screen
/// changes are not followed.
class SafeArea : public engine::Component {
protected:
    void Awake() override;
};

}  // namespace OrvoFramework
