/*
 * Flips and sets the on/off value: a click goes through SetIsOn, which delegates to
 * SetIsOnWithoutNotify and then runs the listeners.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) return;
    // Store and show first, so that a listener calling isOn() reads the new value.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    ShowGraphic();
}

bool Toggle::OnPointerClick(PointerEvent&) {
    if (IsInteractable()) SetIsOn(!_isOn);
    return true;
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

void Toggle::Start() {
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(_isOn);
}

}  // namespace engine
