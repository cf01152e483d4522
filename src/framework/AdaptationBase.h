#pragma once
// The base of the screen adapters: subscribes to AdaptationManager while it exists and applies itself
// once at creation.

#include "engine/Component.h"

namespace OrvoFramework {

/// An adapter subscribes OnScreenResize to the manager (creating the manager if needed) and runs it once
/// when it is created, then again after every measurement; it unsubscribes when destroyed. Derived
/// classes that override Awake or OnDestroy call the base step.
class AdaptationBase : public engine::Component {
public:
    /// Fits the adapted thing to the manager's current ratios. Runs only while the manager exists.
    virtual void OnScreenResize() = 0;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int _listenerId = 0;  // 0: not subscribed
};

}  // namespace OrvoFramework
