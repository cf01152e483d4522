#pragma once
// Watches the screen size and tells the screen adapters (cameras, canvases) when it changes, so that the
// 720 × 1280 portrait design fits any screen.

#include "engine/Math.h"
#include "engine/ui/UiEvent.h"
#include "framework/VelaSingleton.h"

namespace OrvoFramework {

/// When the manager measures the screen.
enum class ResizeType {
    OnStart = 0,         ///< once, at the manager's first frame
    OnActivate = 1,      ///< each time the manager becomes active
    OnScreenChange = 2,  ///< every frame, acting only when the size changed
};

/// The service behind every AdaptationBase. The ratios are computed when the manager is created, so an
/// adapter that subscribes before the first measurement already reads sensible values. Screens with a
/// ratio of exactly 1 count as portrait. A screen of zero width or height is not measured: the previous
/// values stay.
class AdaptationManager : public VelaSingleton<AdaptationManager> {
public:
    int defaultWidth = 720;
    int defaultHeight = 1280;
    ResizeType resizeType = ResizeType::OnScreenChange;
    /// Design width ÷ height.
    float defaultRatio = 720.0f / 1280.0f;
    /// Screen width ÷ height at the last measurement.
    float actualRatio = 720.0f / 1280.0f;
    /// The screen was wider than high at the last measurement.
    bool wideMode = false;
    /// Screen size in pixels last seen by the OnScreenChange watch; (0, 0) before the first frame.
    engine::Vec2 screenSize{0, 0};
    /// The adapters to tell after each measurement. Subscribe with AddListener (keep the id), unsubscribe
    /// with RemoveListener.
    engine::UiEvent<> onScreenResize;

    /// Measures the screen (actualRatio, wideMode), then runs every onScreenResize listener.
    void RefreshData();

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnEnable() override;
    void Update() override;

private:
    /// Recomputes actualRatio and wideMode from engine::Screen; a degenerate screen changes nothing.
    void Measure();
};

}  // namespace OrvoFramework
