#pragma once
// Ends the life of a one-shot animation object when its animation completes: hides it, destroys it, or
// gives it back to the object pool, as `closeType` says (set on the template).

#include "engine/Component.h"

/// What CloseOnAnimEnd does with its object at the end of the animation.
enum class CloseType : int {
    Hide = 0,     ///< deactivates the object (it can be shown and played again)
    Destroy = 1,  ///< destroys the object
    Recycle = 2,  ///< returns the object to its pool
};

class CloseOnAnimEnd : public engine::Component {
public:
    CloseType closeType = CloseType::Hide;

protected:
    /// Listens to the completion of any animation of the object's SkeletonAnimation.
    void Start() override;

private:
    void OnAnimationComplete();
    bool _listening = false;
};
