#include "framework/AdaptationBase.h"

#include "framework/AdaptationManager.h"

namespace OrvoFramework {

void AdaptationBase::Awake() {
    AdaptationManager* manager = AdaptationManager::TryInstance();
    if (!manager) return;  // the service was destroyed earlier in this run: nothing to adapt to
    _listenerId = manager->onScreenResize.AddListener([this] { OnScreenResize(); });
    OnScreenResize();
}

void AdaptationBase::OnDestroy() {
    // Exists, not Instance: a manager already gone (world teardown) must not be made again.
    if (_listenerId != 0 && AdaptationManager::Exists())
        AdaptationManager::Instance().onScreenResize.RemoveListener(_listenerId);
    _listenerId = 0;
}

}  // namespace OrvoFramework
