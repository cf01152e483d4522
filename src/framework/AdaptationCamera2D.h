#pragma once
// Sets a 2D camera's visible height so that the design view fits the screen.

#include "engine/Camera.h"
#include "engine/Object.h"
#include "framework/AdaptationBase.h"

namespace OrvoFramework {

/// Sits on the object of the camera it adjusts. In portrait, a screen narrower than the design shows the
/// whole design width (and more height); a wider one shows the whole design height. In landscape the
/// screen's height ÷ width ratio is compared with the design ratio instead.
class AdaptationCamera2D : public AdaptationBase {
public:
    /// Design view width in world units.
    float width = 7.2f;
    /// Design view height in world units.
    float height = 12.8f;

    /// The orthographic size (half the visible height) for the given screen ratios.
    float OrthographicSizeFor(float actualRatio, float defaultRatio, bool wideMode) const;
    void OnScreenResize() override;

protected:
    void Awake() override;

private:
    engine::Ref<engine::Camera> _camera;
};

}  // namespace OrvoFramework
