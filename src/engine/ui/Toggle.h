#pragma once
// An on/off control: each click flips it, and its check graphic shows while it is on.

#include "engine/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Graphic;

/// On by default. The check `graphic` is enabled exactly while the toggle is on.
class Toggle : public Selectable {
public:
    Ref<Graphic> graphic;
    /// Runs with the new value whenever it changes (not when set to the value it has).
    UiEvent<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    /// Changes the value and the graphic without running the listeners.
    void SetIsOnWithoutNotify(bool on);

    bool OnPointerClick(PointerEvent& e) override;

protected:
    void OnEnable() override;
    void Start() override;

private:
    void ShowGraphic();
    bool _isOn = true;
};

}  // namespace engine
