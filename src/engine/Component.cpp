/*
 * Keeps each component's enable hooks paired and passes its routines and message handlers on.
 * SetEnabled changes the flag first and then fires OnEnable or OnDisable, guarded by _enableFired,
 * so a hook that toggles the component again cannot fire the same hook twice. Before Awake has
 * run, or under an inactive object, only the flag changes.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return _owner->transform(); }
World& Component::world() const { return _owner->world(); }

bool Component::isActiveAndEnabled() const {
    return _enabled && _owner && _owner->activeInHierarchy() && !_destroying;
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (!_owner || !_owner->activeInHierarchy() || !_awoken) return;
    if (enabled && !_enableFired) {
        _enableFired = true;
        OnEnable();
        world().ScheduleStart(this);
    } else if (!enabled && _enableFired) {
        _enableFired = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!_owner->activeInHierarchy() || _destroying) {
        log::Warn("routine refused: object \"{0}\" is inactive", _owner->name());
        return {};
    }
    // The start times come from the world's current frame. The caller gets an empty handle when
    // the object is inactive.
    const FrameTime& t = world().time();
    return world().routines().Start(this, std::move(routine), t.time, t.realtimeSinceStartup, t.frameCount);
}

void Component::StopAllRoutines() { world().routines().StopAll(this); }

void Component::ListenMessage(const std::string& method, std::function<void(const std::string&)> handler) {
    _messageHandlers.push_back({method, std::move(handler)});
}

}  // namespace engine
