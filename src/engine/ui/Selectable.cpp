/*
 * Derives one of three states from the interactable checks and the pressed flag, and shows it as a
 * tint fade or a scale change. Pointer events, enabling and the per-frame Update all go through
 * RefreshState, which acts only on a changed state unless told to be instant. It sets up the fade,
 * and Update then advances it on unscaled time.
 */
#include "engine/ui/Selectable.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    RefreshState(true);
}

// Puts back the normal scale and a white tint directly, as Update does not run to fade them while
// disabled.
void Selectable::OnDisable() {
    _pressed = false;
    ApplyScale(false);
    if (Graphic* g = targetGraphic.Get(); g && transition == SelectionTransition::ColorTint)
        g->SetTint(Color::White());
    _state = SelectionState::Normal;
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

bool Selectable::OnPointerDown(PointerEvent&) {
    // A press begun while not interactable stays unpressed, even if the control becomes
    // interactable before the release.
    _pressed = IsInteractable();
    RefreshState(false);
    return true;
}

bool Selectable::OnPointerUp(PointerEvent&) {
    _pressed = false;
    RefreshState(false);
    return true;
}

void Selectable::Update() {
    // The flag or a group above can change without an event, so the state is polled.
    RefreshState(false);
    if (_fadeElapsed < _fadeLength) {
        _fadeElapsed += world().time().unscaledDeltaTime;
        // Clamping makes the last step end on the target: a 0.1 second fade with 0.04 second
        // frames runs 0.4, 0.8, 1.
        if (Graphic* g = targetGraphic.Get(); g && transition == SelectionTransition::ColorTint)
            g->SetTint(Lerp(_tintFrom, _tintTo, _fadeLength > 0 ? Clamp01(_fadeElapsed / _fadeLength) : 1));
    }
}

Color Selectable::TargetTint(SelectionState s) const {
    Color c = s == SelectionState::Pressed    ? colors.pressedColor
              : s == SelectionState::Disabled ? colors.disabledColor
                                              : colors.normalColor;
    float k = colors.colorMultiplier;
    // Alpha is multiplied too, and each channel is capped at 1.
    return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), std::min(1.f, c.a * k)};
}

void Selectable::RefreshState(bool instant) {
    SelectionState next = !IsInteractable() ? SelectionState::Disabled
                          : _pressed        ? SelectionState::Pressed
                                            : SelectionState::Normal;
    if (next == _state && !instant) return;
    _state = next;
    ApplyScale(next == SelectionState::Pressed);
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    Graphic* g = targetGraphic.Get();
    if (!g || transition != SelectionTransition::ColorTint) return;
    _tintTo = TargetTint(next);
    // Starting from the tint now shown lets a fade interrupted halfway turn round without a jump.
    _tintFrom = g->tint();
    _fadeElapsed = 0;
    _fadeLength = instant ? 0 : colors.fadeDuration;
    if (_fadeLength <= 0) g->SetTint(_tintTo);
}

void Selectable::ApplyScale(bool pressedLook) {
    if (transition != SelectionTransition::Scale) return;
    Transform& t = transform();
    // The flag stops a second call from taking the shrunken scale as the base, which would turn
    // 0.9 into 0.81.
    if (pressedLook && !_scaledDown) {
        _baseScale = t.localScale();
        t.SetLocalScale(_baseScale * pressedScale);
        _scaledDown = true;
    } else if (!pressedLook && _scaledDown) {
        t.SetLocalScale(_baseScale);
        _scaledDown = false;
    }
}

}  // namespace engine
