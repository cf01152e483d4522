#pragma once
// Fades, disables or lets the pointer through a whole UI subtree at once.

#include "engine/Component.h"
#include "engine/Fadeable.h"
#include "engine/Math.h"

namespace engine {

/// Applies to the graphics and controls on its own object and everything below it, while enabled.
/// Groups nest: alphas multiply and a false `interactable` or `blocksRaycasts` anywhere above wins, unless
/// a group sets `ignoreParentGroups`. An alpha of 0 alone does not let the pointer through.
class CanvasGroup : public Component, public Fadeable {
public:
    /// Controls below (buttons, toggles, sliders, scroll views) react to the pointer.
    bool interactable = true;
    /// Graphics below are hit by the pointer; false lets it reach whatever lies beneath.
    bool blocksRaycasts = true;
    /// This group starts afresh instead of combining with the groups above it.
    bool ignoreParentGroups = false;

    /// Opacity 0..1 multiplied into every graphic below.
    float alpha() const override { return _alpha; }
    void SetAlpha(float alpha) override { _alpha = Clamp01(alpha); }

    /// Whether the groups at and above `object` let its controls react (true when there are none).
    static bool AllowsInteraction(const GameObject& object);

private:
    float _alpha = 1;
};

}  // namespace engine
