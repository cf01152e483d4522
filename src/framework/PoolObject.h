#pragma once
// Marks an object as poolable and can send it back by itself after a set time.

#include "engine/Component.h"
#include "engine/Routine.h"

namespace OrvoFramework {

/// What the automatic stop of a PoolObject does.
enum class StopAction {
    Recycle = 0,   ///< park it in the pool
    Disable = 1,   ///< only deactivate it
    Destroy = 2,   ///< destroy it
    Callback = 3,  ///< do nothing
};

/// Component on every poolable object; its values are set by the template's factory. Each time the
/// object becomes active with `autoRecycle` set, a timed routine waits `duration` seconds and then
/// performs `stopAction`; deactivation stops that routine, so an object recycled early never fires it.
/// A factory that sets the fields after AddComponent on an active object (so OnEnable saw the defaults)
/// still gets its first stop: it is then timed from the object's first frame (Start).
class PoolObject : public engine::Component {
public:
    /// Name of the group object the object is placed under, in use and parked; empty: the holder itself.
    std::string poolName;
    bool autoRecycle = false;
    /// Measure `duration` in real time instead of game time.
    bool unscaleTime = false;
    /// Seconds before the automatic stop action.
    float duration = 0;
    StopAction stopAction = StopAction::Recycle;
    /// Lets the pool's sweep destroy the parked object after `destroyInterval` seconds.
    bool autoDestroy = false;
    float destroyInterval = 0;
    /// Game time at which the object was last parked.
    float destroyStartTime = 0;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    engine::Routine StopLater();
    void PerformStop();

    engine::RoutineHandle _stop;
};

}  // namespace OrvoFramework
