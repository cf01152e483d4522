/*
 * Scales the listed sprites to the camera's view, once at Awake and again in each LateUpdate, so
 * changes of view size are picked up. Each pass computes the view's world size once, then fits the
 * members one by one, skipping those it cannot measure.
 */
#include "framework/SpriteAdapter.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace OrvoFramework {

void SpriteAdapter::Awake() {
    Viewport = GetComponent<engine::Camera>();
    Adapt();
}

void SpriteAdapter::LateUpdate() {
    Adapt();
}

void SpriteAdapter::Adapt() {
    if (!Viewport) {
        if (!_warned && !Members.empty()) {
            engine::log::Warn("SpriteAdapter on '{0}': no camera on the object", gameObject().name());
            _warned = true;
        }
        return;
    }
    float viewHeight = 2 * Viewport->orthographicSize;
    float viewWidth = viewHeight * Viewport->aspect();
    for (const SpriteInfo& member : Members) AdaptMember(member, viewWidth, viewHeight);
}

void SpriteAdapter::AdaptMember(const SpriteInfo& member, float viewWidth, float viewHeight) {
    engine::SpriteRenderer* renderer = member.Value.Get();
    if (!renderer || !renderer->sprite.valid() || renderer->sprite.rect.w <= 0 ||
        renderer->sprite.rect.h <= 0) {
        // The flag is shared with the missing-camera warning, so one component logs at most one of
        // them.
        if (!_warned)
            engine::log::Warn("SpriteAdapter on '{0}': a member has no sprite or texture",
                              gameObject().name());
        _warned = true;
        return;
    }
    engine::Vec2 worldSize = renderer->WorldSize();
    if (worldSize.x <= 0 || worldSize.y <= 0 || viewWidth <= 0 || viewHeight <= 0) return;

    // The sprite's own pixels: the whole texture for a plain sprite, its region for an atlas sprite.
    float spriteRatio = renderer->sprite.rect.w / renderer->sprite.rect.h;
    float viewRatio = viewWidth / viewHeight;
    bool fitHeight = false;
    switch (member.Model) {
        case EFillModel::ShowAll:
            // For a view 5 wide and 10 high and a 2 by 2 square sprite, ShowAll fits the width
            // (factor 2.5, all visible), while Full fits the height (factor 5, view covered).
            fitHeight = viewRatio >= spriteRatio;
            break;
        case EFillModel::Full:
            fitHeight = viewRatio < spriteRatio;
            break;
        case EFillModel::WithHeight:
            fitHeight = true;
            break;
        case EFillModel::WithWidth:
            fitHeight = false;
            break;
    }
    float factor = fitHeight ? viewHeight / worldSize.y : viewWidth / worldSize.x;
    engine::Transform& t = renderer->transform();
    // The factor multiplies the current scale, so a member already at the fitted size gets 1 and
    // stays put.
    t.SetLocalScale(t.localScale() * factor);
}

}  // namespace OrvoFramework
