/*
 * Subscribes a component to the shared tick on enable and drops that subscription by id on
 * disable.
 */
#include "framework/UpdatableKinetic.h"

namespace OrvoFramework {

void UpdatableKinetic::OnEnable() {
    if (!_manager) _manager = UpdateManager::TryInstance();
    if (UpdateManager* manager = _manager.Get()) {
        engine::Ref<UpdatableKinetic> self(this);
        // The reference is checked on each tick, so a deleted component is skipped.
        _eventId = manager->AddEvent([self] {
            if (UpdatableKinetic* k = self.Get()) k->OnUpdate();
        });
    }
    OnUpdate();
}

void UpdatableKinetic::OnDisable() {
    if (UpdateManager* manager = _manager.Get(); manager && _eventId) manager->RemoveEvent(_eventId);
    _eventId = 0;
}

}  // namespace OrvoFramework
