#pragma once
// The animation player: runs an AnimatorController's state machine on its object and the objects below
// it, sampling the current state's clip every frame.

#include "engine/AnimatorController.h"
#include "engine/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Plays one state per layer of its controller. Each frame (in Update, with game time unless
/// `useUnscaledTime`): first the transitions out of the current state are checked (at most one fires
/// per layer and frame), then the state's time advances and its clip is applied; later layers are
/// applied after earlier ones and win where they drive the same property.
///
/// Every time the object becomes active (and when a controller is set) the parameters return to their
/// defaults and each layer restarts from its entry state, whose first pose is applied at once. So a
/// popup's "IsOpen" is true again whenever the popup is shown.
///
/// Queries about a layer the controller lacks answer as for an empty layer ("" state, time 0, false).
class Animator : public Component {
public:
    /// Time runs in real seconds, ignoring the game-time scale.
    bool useUnscaledTime = false;
    /// Multiplies the time of every layer.
    float speed = 1;

    /// The controller to run; shared because every instance of a template runs the same unchanging
    /// data. Restarts every layer from its entry state with default parameters. nullptr stops playing.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return _controller.get(); }
    bool HasController() const { return _controller != nullptr; }

    /// Sets a boolean parameter; an unknown name is logged and ignored.
    void SetBool(std::string_view name, bool value);
    /// The parameter's value; false for an unknown name.
    bool GetBool(std::string_view name) const;
    /// Sets a trigger until a transition consumes it; an unknown name is logged and ignored.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;

    /// Jumps to `stateName` on `layer` at `normalizedTime` (0..1 of its clip) and applies that pose at
    /// once. An unknown state is logged and ignored.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);

    int layerCount() const;
    bool HasState(int layer, std::string_view name) const;
    const std::string& GetCurrentStateName(int layer) const;
    bool IsInState(int layer, std::string_view name) const;
    /// Time in the current state as a fraction of its clip's length: 0 at its start, 1 at its end. It
    /// keeps growing past 1: a finished clip holds its last pose, a looping one starts its next pass
    /// (2 is the end of the second pass). A state without a clip lasts one second.
    float GetNormalizedTime(int layer) const;
    /// True while some layer's clip is still moving (looping, or not yet at its end).
    bool IsPlaying() const;

    /// Runs one frame's worth of playing: transitions, then `seconds` of time (already scaled), then the
    /// clips. Update calls it; tests may too.
    void Advance(float seconds);

protected:
    void OnEnable() override;
    void Update() override;

private:
    struct LayerState {
        int state = -1;
        float time = 0;  // seconds in the current state, scaled by the state's speed
    };
    void Restart();
    void Enter(int layer, int state, float time);
    void CheckTransitions(int layer);
    void Apply(int layer);
    float StateLength(int layer) const;
    const AnimatorState* CurrentState(int layer) const;

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<LayerState> _layers;
    std::vector<char> _values;  // one per controller parameter
};

}  // namespace engine
