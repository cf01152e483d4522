#pragma once
// A question the simulated phone asks in its own look, above everything: the system's "quit the game?"
// when the back key reaches the host. Yes runs the given action; no closes. Either way it removes itself.

#include "engine/Component.h"
#include "engine/Object.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class Transform;
}  // namespace engine

class SimQuestion : public engine::Component {
public:
    /// Builds the question under `parent` (its own overlay canvas). `onYes` runs when the player agrees.
    static SimQuestion* Show(engine::Transform* parent, const std::string& title, const std::string& body,
                             const std::string& noLabel, const std::string& yesLabel,
                             std::function<void()> onYes);

    engine::Button* yesButton() const { return _yes.Get(); }
    engine::Button* noButton() const { return _no.Get(); }
    /// Closes as "no" (the back key on the question).
    void Dismiss() { Finish(false); }

private:
    void Finish(bool yes);

    std::function<void()> _onYes;
    bool _finished = false;
    engine::Ref<engine::Button> _yes;
    engine::Ref<engine::Button> _no;
};
