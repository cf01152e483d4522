/*
 * Runs one state machine per layer over a shared, read-only controller and poses the object tree
 * from the current states' clips. Update passes the frame time to Advance, which for each layer
 * first looks for a transition to take, then moves the state's clock and samples its clip.
 * Parameter values live here, indexed like the controller's parameter list, and all layers read
 * the same ones. Frames are requested only while a state still plays or after a change, so new
 * code that alters states or parameters has to request one too.
 */
#include "engine/Animator.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace {
// GetCurrentStateName returns a reference, so the empty name must outlive the call.
const std::string kNoState;
// Gives states without a clip a duration in seconds, so exit times still work for them.
constexpr float kStateWithoutClipLength = 1;
}  // namespace

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    _controller = std::move(controller);
    Restart();
}

// Rebuilds _values and _layers to match the controller index for index, which the other methods
// rely on. OnEnable comes through here as well, so parameters set while the component is disabled
// return to their defaults when it is enabled.
void Animator::Restart() {
    _layers.clear();
    _values.clear();
    if (!_controller) return;
    for (const AnimatorParameter& p : _controller->parameters) _values.push_back(p.defaultValue);
    _layers.resize(_controller->layers.size());
    for (size_t l = 0; l < _layers.size(); ++l) _layers[l].state = _controller->layers[l].EntryIndex();
    // While inactive only the bookkeeping is reset; OnEnable restarts again and applies the first
    // pose.
    if (!isActiveAndEnabled()) return;
    for (int l = 0; l < int(_layers.size()); ++l) Apply(l);
    world().RequestFrames();
}

void Animator::OnEnable() {
    Restart();
}

void Animator::Update() {
    const FrameTime& t = world().time();
    Advance(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void Animator::Advance(float seconds) {
    if (!_controller) return;
    for (int l = 0; l < int(_layers.size()); ++l) {
        // Checked before the clock moves, so a state entered here already advances by this step. A
        // layer takes at most one transition per call.
        CheckTransitions(l);
        if (const AnimatorState* state = CurrentState(l))
            _layers[size_t(l)].time += seconds * speed * state->speed;
        Apply(l);
    }
    // Asked after sampling, so the step that passes the end of a clip still shows its final pose
    // before the requests stop.
    if (IsPlaying()) world().RequestFrames();
}

void Animator::Enter(int layer, int state, float time) {
    _layers[size_t(layer)] = {state, time};
    Apply(layer);
    world().RequestFrames();
}

void Animator::CheckTransitions(int layer) {
    const AnimatorLayer& data = _controller->layers[size_t(layer)];
    int current = _layers[size_t(layer)].state;
    if (current < 0) return;
    // The order in the controller is the priority: the first transition that qualifies is taken.
    for (const AnimatorTransition& t : data.transitions) {
        int target = data.FindState(t.to);
        if (target < 0) continue;
        // An empty source means any state except the target itself; otherwise the layer would
        // re-enter the target again and again while the conditions hold.
        if (t.from.empty() ? target == current : data.FindState(t.from) != current) continue;
        // Exit time is a fraction of the state's length: 0.75 of a 2 s clip waits until 1.5 s. In
        // a looping clip the fraction grows past 1, so the test stays passed after the first pass.
        if (t.hasExitTime && GetNormalizedTime(layer) < t.exitTime) continue;
        bool holds = true;
        for (const AnimatorCondition& c : t.conditions) {
            int p = _controller->FindParameter(c.parameter);
            // An unknown parameter reads as false.
            bool value = p >= 0 && _values[size_t(p)];
            if (value != (c.mode == AnimatorConditionMode::If)) {
                holds = false;
                break;
            }
        }
        if (!holds) continue;
        // Triggers are used up only when the transition is really taken; one that waits on another
        // condition stays set. Later layers in the same Advance no longer see a used trigger.
        for (const AnimatorCondition& c : t.conditions) {
            int p = _controller->FindParameter(c.parameter);
            if (p >= 0 && _controller->parameters[size_t(p)].type == AnimatorParameterType::Trigger)
                _values[size_t(p)] = false;
        }
        _layers[size_t(layer)] = {target, 0};
        return;
    }
}

void Animator::Apply(int layer) {
    const AnimatorState* state = CurrentState(layer);
    // Without a clip the objects keep their last pose.
    if (!state || !state->clip) return;
    const AnimationClip& clip = *state->clip;
    clip.Sample(gameObject(), clip.PassTime(_layers[size_t(layer)].time, clip.loop));
}

const AnimatorState* Animator::CurrentState(int layer) const {
    if (!_controller || layer < 0 || layer >= int(_layers.size())) return nullptr;
    int state = _layers[size_t(layer)].state;
    if (state < 0) return nullptr;
    return &_controller->layers[size_t(layer)].states[size_t(state)];
}

float Animator::StateLength(int layer) const {
    const AnimatorState* state = CurrentState(layer);
    if (!state) return 0;
    return state->clip ? state->clip->length() : kStateWithoutClipLength;
}

// Parameters --------------------------------------------------------------------------------------

void Animator::SetBool(std::string_view name, bool value) {
    int p = _controller ? _controller->FindParameter(name) : -1;
    if (p < 0) {
        log::Warn("animator on {0}: no parameter {1}", gameObject().name(), name);
        return;
    }
    // An unchanged value needs no frame. A changed one does, because an animator at rest requests
    // none and would not check its transitions.
    if (bool(_values[size_t(p)]) == value) return;
    _values[size_t(p)] = value;
    if (isActiveAndEnabled()) world().RequestFrames();
}

bool Animator::GetBool(std::string_view name) const {
    int p = _controller ? _controller->FindParameter(name) : -1;
    return p >= 0 && _values[size_t(p)];
}

void Animator::SetTrigger(std::string_view name) {
    // A trigger is a stored true that CheckTransitions clears, so setting it twice before that
    // counts once.
    SetBool(name, true);
}
void Animator::ResetTrigger(std::string_view name) {
    SetBool(name, false);
}

bool Animator::HasParameter(std::string_view name) const {
    return _controller && _controller->FindParameter(name) >= 0;
}

// States ------------------------------------------------------------------------------------------

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!_controller || layer < 0 || layer >= int(_layers.size())) {
        log::Warn("animator on {0}: no layer {1} to play {2}", gameObject().name(), layer, stateName);
        return;
    }
    int state = _controller->layers[size_t(layer)].FindState(stateName);
    if (state < 0) {
        log::Warn("animator on {0}: no state {1} on layer {2}", gameObject().name(), stateName, layer);
        return;
    }
    // Set before Enter because StateLength reads the current state: a normalized time of 0.5 in a
    // 2 s state must start at 1 s, whatever the previous state's length was.
    _layers[size_t(layer)].state = state;
    Enter(layer, state, normalizedTime * StateLength(layer));
}

int Animator::layerCount() const {
    return int(_layers.size());
}

bool Animator::HasState(int layer, std::string_view name) const {
    if (!_controller || layer < 0 || layer >= int(_controller->layers.size())) return false;
    return _controller->layers[size_t(layer)].FindState(name) >= 0;
}

const std::string& Animator::GetCurrentStateName(int layer) const {
    const AnimatorState* state = CurrentState(layer);
    return state ? state->name : kNoState;
}

bool Animator::IsInState(int layer, std::string_view name) const {
    const AnimatorState* state = CurrentState(layer);
    return state && state->name == name;
}

float Animator::GetNormalizedTime(int layer) const {
    if (!CurrentState(layer)) return 0;
    float length = StateLength(layer);
    float time = _layers[size_t(layer)].time;
    // A state of no length counts as finished, which also avoids dividing by zero.
    if (length <= 0) return 1;
    return time / length;
}

bool Animator::IsPlaying() const {
    for (int l = 0; l < int(_layers.size()); ++l) {
        const AnimatorState* state = CurrentState(l);
        if (!state) continue;
        // A looping clip never finishes; anything else plays until its normalized time reaches 1.
        if ((state->clip && state->clip->loop) || GetNormalizedTime(l) < 1) return true;
    }
    return false;
}

}  // namespace engine
