#pragma once
// The default open and close animation of popups: a short scale-and-fade run by an Animator with the
// popup animation contract ("IsOpen", states "Open" and "Close").

#include <memory>
#include <string>

#include "engine/AnimatorController.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace OrvoFramework {

class PopupAnimations {
public:
    /// Seconds of the opening: the panel grows from 0.85 past 1 and settles, the popup fades in.
    static constexpr float kOpenSeconds = 0.25f;
    /// Seconds of the closing: the panel shrinks to 0.9, the popup fades out.
    static constexpr float kCloseSeconds = 0.18f;

    /// The shared controller: bool "IsOpen" (default true); layer 0 with entry state "Open" and state
    /// "Close"; Open → Close when "IsOpen" is false, Close → Open when it is true again. `panelPath` is
    /// the child that scales ("" scales the popup's root); the alpha curves drive the root.
    static std::shared_ptr<const engine::AnimatorController> DefaultController(
        const std::string& panelPath = "");

    /// Gives `popup` the default animation: a CanvasGroup on its root (the faded Fadeable, so call this
    /// before adding graphics to the root itself) and an Animator running DefaultController(panelPath).
    /// The animator runs on real time, so dialogs animate while the game is paused. Templates call it
    /// while building a popup.
    static engine::Animator* AddDefault(engine::GameObject& popup, const std::string& panelPath = "");
};

}  // namespace OrvoFramework
