#pragma once
// Makes a UI canvas scale with the screen from the design resolution, by width or by height.

#include "engine/Object.h"
#include "engine/ui/CanvasScaler.h"
#include "framework/AdaptationBase.h"

namespace OrvoFramework {

/// Sits on a root canvas's object; takes the object's CanvasScaler (adding one when missing) and sets it
/// to scale with the screen from the manager's design size. In portrait a screen wider than the design
/// matches the height (the whole design height shows), otherwise the width; in landscape the match is
/// left as it is.
class AdaptationCanvas : public AdaptationBase {
public:
    void OnScreenResize() override;

protected:
    void Awake() override;

private:
    engine::Ref<engine::CanvasScaler> _canvasScaler;
};

}  // namespace OrvoFramework
