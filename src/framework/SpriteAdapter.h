#pragma once
// Scales background sprites to the view of the camera on the same object: showing all of a sprite, or
// covering the whole view, or matching the view's height or width.

#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

namespace OrvoFramework {

/// Sits on a camera's object. Adapts its members when created and again in every LateUpdate, so it sees
/// the orthographic size the camera adapters set during the frame. Scaling is uniform (the sprite keeps
/// its proportions) and relative to the current world size, so adapting again on an unchanged view
/// leaves the scale as it is. A member without a renderer, sprite or texture is skipped (logged once).
class SpriteAdapter : public engine::Component {
public:
    enum class EFillModel {
        ShowAll = 0,     ///< the whole sprite is visible
        Full = 1,        ///< the sprite covers the whole view
        WithHeight = 2,  ///< the sprite's height equals the view's
        WithWidth = 3,   ///< the sprite's width equals the view's
    };
    struct SpriteInfo {
        engine::Ref<engine::SpriteRenderer> Value;
        EFillModel Model = EFillModel::ShowAll;
    };

    std::vector<SpriteInfo> Members;
    /// The camera on this object, taken when the adapter is created.
    engine::Ref<engine::Camera> Viewport;

    /// Scales every member to the viewport's current view.
    void Adapt();

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void AdaptMember(const SpriteInfo& member, float viewWidth, float viewHeight);

    bool _warned = false;  // a member that cannot be adapted was logged
};

}  // namespace OrvoFramework
