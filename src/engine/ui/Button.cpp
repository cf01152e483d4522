/*
 * Pointer clicks and direct calls share Click, which checks interactability.
 */
#include "engine/ui/Button.h"

namespace engine {

bool Button::OnPointerClick(PointerEvent&) {
    Click();
    return true;
}

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine
