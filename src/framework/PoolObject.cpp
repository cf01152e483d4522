/*
 * Runs the timed stop of a pooled object: activation starts a routine that waits out `duration`
 * and then performs the chosen stop action, while deactivation cancels it.
 */
#include "framework/PoolObject.h"

#include <cassert>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/PoolManager.h"

namespace OrvoFramework {

void PoolObject::OnEnable() {
    if (autoRecycle) _stop = StartRoutine(StopLater());
}

void PoolObject::Start() {
    // The IsRunning test keeps a wait begun in OnEnable from being doubled here.
    if (autoRecycle && !_stop.IsRunning()) _stop = StartRoutine(StopLater());
}

void PoolObject::OnDisable() {
    StopAllRoutines();
}

engine::Routine PoolObject::StopLater() {
    if (unscaleTime)
        co_await engine::WaitRealtime(duration);
    else
        co_await engine::WaitSeconds(duration);
    // Must stay the last step: recycling or disabling deactivates the object, and OnDisable then
    // stops this very routine.
    PerformStop();
}

void PoolObject::PerformStop() {
    switch (stopAction) {
        case StopAction::Recycle:
            if (PoolManager* pool = PoolManager::TryInstance()) pool->Recycle(this);
            return;
        case StopAction::Disable:
            gameObject().SetActive(false);
            return;
        case StopAction::Destroy:
            world().Destroy(&gameObject());
            return;
        case StopAction::Callback:
            return;
    }
    assert(false && "PoolObject: unknown stop action");
    engine::log::Error("PoolObject {0}: unknown stop action {1}", gameObject().name(), int(stopAction));
}

}  // namespace OrvoFramework
