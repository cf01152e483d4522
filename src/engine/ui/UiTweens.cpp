/*
 * Starts tweens on UI components through the tween manager of the world each component lives in.
 * The fades hand the component to the manager's own Fade; the others call To with an owner, a
 * getter for the current value, a setter for each new one, the end value and the duration. The
 * getters and setters hold a raw pointer to the component, so they rely on the tween ending with
 * its owner.
 */
#include "engine/ui/UiTweens.h"

#include "engine/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Tween UiTweens::Fade(CanvasGroup& group, float endAlpha, float duration) {
    return group.world().tweens().Fade(group, endAlpha, duration, &group);
}

Tween UiTweens::Fade(Graphic& graphic, float endAlpha, float duration) {
    return graphic.world().tweens().Fade(graphic, endAlpha, duration, &graphic);
}

// Tweens the whole colour, alpha included, so a Fade running on the same graphic writes to the
// same alpha.
Tween UiTweens::ColorTo(Graphic& graphic, Color end, float duration) {
    Graphic* g = &graphic;
    return graphic.world().tweens().To(g, std::function<Color()>([g] { return g->color; }),
                                       std::function<void(Color)>([g](Color c) { g->color = c; }), end,
                                       duration);
}

Tween UiTweens::FillAmount(Image& image, float end, float duration) {
    Image* i = &image;
    // The setter limits what is stored to 0..1: a tweened value of 1.2 is written as 1.
    return image.world().tweens().To(i, std::function<float()>([i] { return i->fillAmount; }),
                                     std::function<void(float)>([i](float v) { i->fillAmount = Clamp01(v); }),
                                     end, duration);
}

// Both axes are written at each step, so this competes with an AnchorPosX or AnchorPosY tween
// running on the same element.
Tween UiTweens::AnchorPos(RectTransform& rt, Vec2 end, float duration) {
    RectTransform* r = &rt;
    return rt.world().tweens().To(r, std::function<Vec2()>([r] { return r->anchoredPosition(); }),
                                  std::function<void(Vec2)>([r](Vec2 p) { r->SetAnchoredPosition(p); }), end,
                                  duration);
}

Tween UiTweens::AnchorPosX(RectTransform& rt, float end, float duration) {
    RectTransform* r = &rt;
    return rt.world().tweens().To(r, std::function<float()>([r] { return r->anchoredPosition().x; }),
                                  std::function<void(float)>([r](float x) {
                                      // Takes y afresh at each step instead of remembering it from
                                      // the start, so an AnchorPosY tween can run alongside. At
                                      // (10, 50), a tweened x of 30 writes (30, 50).
                                      r->SetAnchoredPosition({x, r->anchoredPosition().y});
                                  }),
                                  end, duration);
}

Tween UiTweens::AnchorPosY(RectTransform& rt, float end, float duration) {
    RectTransform* r = &rt;
    return rt.world().tweens().To(r, std::function<float()>([r] { return r->anchoredPosition().y; }),
                                  std::function<void(float)>([r](float y) {
                                      // The mirror case: x is read at each step, so sideways
                                      // movement made meanwhile is kept.
                                      r->SetAnchoredPosition({r->anchoredPosition().x, y});
                                  }),
                                  end, duration);
}

Tween UiTweens::SizeDelta(RectTransform& rt, Vec2 end, float duration) {
    RectTransform* r = &rt;
    return rt.world().tweens().To(r, std::function<Vec2()>([r] { return r->sizeDelta; }),
                                  std::function<void(Vec2)>([r](Vec2 s) { r->sizeDelta = s; }), end,
                                  duration);
}

}  // namespace engine
