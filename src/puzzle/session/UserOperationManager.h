#pragma once
// Touch feedback: every press anywhere on the screen, in every scene, plays a short ring-and-sparkle
// animation at the pressed point, drawn above every popup. A service that survives scene changes; the
// effect (pooled template "TouchSg", animation "animation") is made on the first press and reused, so
// there is never more than one: a new press restarts it at the new point.
//
// Presses are seen by a pointer router of the highest priority that never takes them, so the press
// still reaches the UI and the pieces.

#include <memory>

#include "engine/Math.h"
#include "engine/Object.h"
#include "framework/VelaSingleton.h"

namespace engine {
class SkeletonAnimation;
}

class UserOperationManager : public OrvoFramework::VelaSingleton<UserOperationManager> {
public:
    /// Template of the touch effect and the animation it plays.
    static constexpr const char* kTemplateName = "TouchSg";
    static constexpr const char* kAnimationName = "animation";

    UserOperationManager();
    ~UserOperationManager() override;

    /// Start-up entry: creates the service (once per run).
    static void Initialize();

    /// The touch effect, or null before the first press.
    engine::SkeletonAnimation* touchAnim() const { return _touchAnim.Get(); }
    /// Shows the effect at `screenPosition` (pixels, bottom-left origin) now.
    void ShowTouch(engine::Vec2 screenPosition);

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

private:
    class PressWatch;

    engine::Ref<engine::SkeletonAnimation> _touchAnim;
    std::unique_ptr<PressWatch> _watch;
    bool _pressed = false;
    engine::Vec2 _pressPosition;
};
