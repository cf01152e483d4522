#include "puzzle/screens/CloseOnAnimEnd.h"

#include "engine/GameObject.h"
#include "engine/SkeletonAnimation.h"
#include "engine/World.h"
#include "framework/PoolMgrExternal.h"

void CloseOnAnimEnd::Start() {
    auto* animation = GetComponent<engine::SkeletonAnimation>();
    if (!animation || _listening) return;
    _listening = true;
    // The listener lives in the animation, which lives on this same object, so `this` outlives it unless
    // this component alone is removed; the checked reference covers that case.
    engine::Ref<CloseOnAnimEnd> self(this);
    animation->onComplete.push_back([self](engine::TrackEntry&) {
        if (self) self->OnAnimationComplete();
    });
}

void CloseOnAnimEnd::OnAnimationComplete() {
    switch (closeType) {
        case CloseType::Hide:
            gameObject().SetActive(false);
            break;
        case CloseType::Destroy:
            world().Destroy(&gameObject());
            break;
        case CloseType::Recycle:
            OrvoFramework::PoolMgrExternal::Recycle(&gameObject());
            break;
    }
}
