#pragma once
// Base of the UI controls: interactable flag, pressed state and the visual transition between states.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Graphic;

enum class SelectionTransition {
    None,
    ColorTint,  ///< the target graphic is tinted by the state's colour
    Scale,      ///< the control's object shrinks to `pressedScale` while pressed
};

enum class SelectionState { Normal, Pressed, Disabled };

/// Tint colours of the states, multiplied by `colorMultiplier`; changes fade over `fadeDuration` real
/// seconds.
struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor = {0.784f, 0.784f, 0.784f, 1};
    Color disabledColor = {0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

/// A control the pointer can press. It takes every press on its object (OnPointerDown returns true, even
/// when not interactable, so the press does not fall through to an ancestor) and is Pressed from the down
/// until the up, or until a scroll view above takes the press over as a drag.
///
/// State table (evaluated every frame and on every pointer event):
///   not interactable (own flag, or a CanvasGroup above)  → Disabled
///   interactable and pressed                            → Pressed
///   otherwise                                           → Normal
class Selectable : public Component {
public:
    bool interactable = true;
    SelectionTransition transition = SelectionTransition::ColorTint;
    ColorBlock colors;
    /// Scale transition: local scale factor while pressed.
    float pressedScale = 0.9f;
    /// The graphic the colour tint applies to; the graphic on this object when unset.
    Ref<Graphic> targetGraphic;

    /// Own flag and every CanvasGroup above allow interaction, and the component is active and enabled.
    bool IsInteractable() const;
    SelectionState state() const { return _state; }

    bool OnPointerDown(PointerEvent& e) override;
    bool OnPointerUp(PointerEvent& e) override;

protected:
    /// Subclasses overriding these hooks call the base.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    bool pressed() const { return _pressed; }
    /// Re-evaluates the state and starts its transition (instantly when `instant`).
    void RefreshState(bool instant);

private:
    Color TargetTint(SelectionState s) const;
    void ApplyScale(bool pressedLook);

    SelectionState _state = SelectionState::Normal;
    bool _pressed = false;
    Color _tintFrom = Color::White(), _tintTo = Color::White();
    float _fadeElapsed = 0, _fadeLength = 0;
    bool _scaledDown = false;
    Vec3 _baseScale{1, 1, 1};
};

}  // namespace engine
