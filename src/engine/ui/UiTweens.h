#pragma once
// Tweens of UI values, built on the world's tween manager: fades, colours, fill, anchored position, size.

#include "engine/Math.h"
#include "engine/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

/// Shorthands over TweenManager for UI elements, in the world the element lives in. Each tween belongs to
/// the component it changes (the RectTransform for position and size), so it dies with it and
/// KillTweensOf(component) stops it.
class UiTweens {
public:
    /// Fades a group's alpha (and so everything below it).
    static Tween Fade(CanvasGroup& group, float endAlpha, float duration);
    /// Fades a graphic's colour alpha.
    static Tween Fade(Graphic& graphic, float endAlpha, float duration);
    static Tween ColorTo(Graphic& graphic, Color end, float duration);
    static Tween FillAmount(Image& image, float end, float duration);
    /// Moves the anchored position (the pivot's offset from the anchors).
    static Tween AnchorPos(RectTransform& rt, Vec2 end, float duration);
    static Tween AnchorPosX(RectTransform& rt, float end, float duration);
    static Tween AnchorPosY(RectTransform& rt, float end, float duration);
    /// Changes `sizeDelta`.
    static Tween SizeDelta(RectTransform& rt, Vec2 end, float duration);
};

}  // namespace engine
