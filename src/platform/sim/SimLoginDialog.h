#pragma once
// The simulated host's WeChat authorisation dialog: a small panel above everything asking the player to
// allow the game to use the WeChat account. Allow sends "OnLogin" with the open id to "PlatformManager";
// deny sends "OnLoginCancel", as the phone host reports a cancelled authorisation. Either way the dialog
// removes itself.

#include "engine/Component.h"
#include "engine/Object.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class Transform;
}  // namespace engine

class SimLoginDialog : public engine::Component {
public:
    /// Builds the dialog under `parent` (its own overlay canvas). `onAllow` runs when the player allows,
    /// `onDeny` when they refuse.
    static SimLoginDialog* Show(engine::Transform* parent, const std::string& nickName,
                                std::function<void()> onAllow, std::function<void()> onDeny = {});

    engine::Button* allowButton() const { return _allow.Get(); }
    engine::Button* denyButton() const { return _deny.Get(); }

private:
    void Finish(bool allowed);

    std::function<void()> _onAllow;
    std::function<void()> _onDeny;
    bool _finished = false;
    engine::Ref<engine::Button> _allow;
    engine::Ref<engine::Button> _deny;
};
