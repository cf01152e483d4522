#pragma once
// Restarts a skeletal animation from its beginning each time its object becomes active.

#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SkeletonAnimation.h"

namespace OrvoFramework {

/// Sits beside a SkeletonAnimation. At creation it remembers the animation playing on track 0 and its
/// loop flag; each activation waits one frame, then (with `playStart`) clears track 0 and plays the
/// remembered animation there again from its start.
class PuppetAutoPlay : public engine::Component {
public:
    bool playStart = true;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Remember();
    engine::Routine Replay();

    engine::Ref<engine::SkeletonAnimation> _animation;
    std::string _animationName;
    bool _loop = false;
};

}  // namespace OrvoFramework
