#pragma once
// Base of components refreshed by the once-per-second tick while they are active.

#include "engine/Component.h"
#include "framework/UpdateManager.h"

namespace OrvoFramework {

/// On becoming active: registers OnUpdate with UpdateManager and calls it once at once. On becoming
/// inactive: unregisters. Subclasses that override OnEnable or OnDisable call the base.
class UpdatableKinetic : public engine::Component {
public:
    /// The tick handler.
    virtual void OnUpdate() = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Ref<UpdateManager> _manager;
    int _eventId = 0;
};

}  // namespace OrvoFramework
