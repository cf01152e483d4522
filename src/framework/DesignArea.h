#pragma once
// The part of a screen canvas that the layout is made for: the 720-unit width of the design, centred, over
// the full height of the screen less the strip a banner advertisement takes. Screen elements are laid out
// in it rather than on the canvas itself, so on a wide or landscape window they stay beside the board
// instead of drifting to the window's edges, and nothing sits under the banner.

#include "engine/Component.h"

namespace OrvoFramework {

/// Sits on a RectTransform whose parent is the canvas root; sets its anchors and size every frame.
class DesignArea : public engine::Component {
public:
    /// Width of the design, canvas units.
    static constexpr float kDesignWidth = 720;

    /// False for a screen laid out around something that does not move with the banner (the game's
    /// board, drawn by the world camera): the area then keeps the full height and only bounds the width.
    bool keepsClearOfBanner = true;

    /// Canvas units kept free at the bottom and top of every design area (a banner shown there); the
    /// advertising service sets them when the host shows or hides its banner.
    static void SetInsets(float bottom, float top);
    static float bottomInset();
    static float topInset();

    /// Applies the current insets at once (also done every frame).
    void Apply();

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace OrvoFramework
