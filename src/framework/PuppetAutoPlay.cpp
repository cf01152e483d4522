#include "framework/PuppetAutoPlay.h"

#include "engine/GameObject.h"

namespace OrvoFramework {

void PuppetAutoPlay::Awake() {
    Remember();
}

void PuppetAutoPlay::Remember() {
    _animation = GetComponent<engine::SkeletonAnimation>();
    if (engine::SkeletonAnimation* animation = _animation.Get())
        if (auto entry = animation->GetCurrent(0)) {
            _animationName = entry->animationName;
            _loop = entry->loop;
        }
}

void PuppetAutoPlay::OnEnable() {
    StartRoutine(Replay());
}

engine::Routine PuppetAutoPlay::Replay() {
    co_await engine::NextFrame();
    // A factory may add the animation after this component: remember it on the first replay then.
    if (!_animation || _animationName.empty()) Remember();
    engine::SkeletonAnimation* animation = _animation.Get();
    if (!playStart || !animation || _animationName.empty()) co_return;
    animation->ClearTrack(0);
    animation->SetAnimation(0, _animationName, _loop);
}

}  // namespace OrvoFramework
