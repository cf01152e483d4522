#pragma once
// The rectangle of a UI element: where it sits in its parent's rectangle (anchors), which of its points
// is placed (pivot), and how large it is.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Canvas;

enum class RectAxis { Horizontal, Vertical };

/// Placement of a UI element inside its parent's rectangle, as uGUI's RectTransform does it:
/// - the anchors (`anchorMin`, `anchorMax`, 0..1 of the parent's rectangle) span a reference area, a point
///   when both are equal;
/// - `sizeDelta` is how much larger than that area the element is (its size when the anchors meet);
/// - the pivot (0..1 of the element's own rectangle) is the element's origin, and the anchored position is
///   the pivot's offset from the anchor reference point (the point of the anchor area at the pivot's
///   fraction). The anchored position is the object's Transform local position x and y.
/// Local units of an element have their origin at its pivot; scale and rotation of the Transform apply
/// about the pivot.
///
/// Nothing is cached: every query computes the layout from the root canvas down, so a change anywhere
/// shows in the next query. The root canvas's rectangle is the screen in canvas units, centred on the
/// canvas's origin; the root canvas object's own anchors, size, position, scale and rotation are ignored.
/// An element under no canvas is laid out in an empty parent rectangle at the screen's centre.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    /// Creates an active object with a RectTransform under `parent` (nullptr: a scene root) in the
    /// current world and returns its RectTransform.
    static RectTransform* Create(std::string name, Transform* parent);

    /// The pivot's offset from the anchor reference point, in the parent's local units.
    Vec2 anchoredPosition() const;
    /// Sets the Transform's local x and y; z is kept.
    void SetAnchoredPosition(Vec2 position);
    /// The lower-left corner's offset from the lower-left anchor.
    Vec2 offsetMin() const;
    void SetOffsetMin(Vec2 offset);
    /// The upper-right corner's offset from the upper-right anchor.
    Vec2 offsetMax() const;
    void SetOffsetMax(Vec2 offset);

    /// The element's rectangle in its local units: x, y = -pivot × size.
    Rect rect() const;
    /// Changes `sizeDelta` on one axis so that the rectangle gets `size` there with the current anchors.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    /// Fills the parent: anchors 0..1, no size offset, anchored position 0 (the pivot is kept).
    void Stretch();
    /// Fills the parent less the given margins (parent units), like `Stretch` then the offsets.
    void StretchWithMargins(float left, float bottom, float right, float top);
    /// Anchors and pivot both at `point` of the parent (for example {0, 1}: the top-left corner), with the
    /// size unchanged and the pivot `offset` away from that point.
    void AnchorAt(Vec2 point, Vec2 offset = {});

    /// The root canvas this element belongs to, or nullptr.
    Canvas* canvas() const;
    /// Local units to the root canvas's units (origin at the screen's centre, y up).
    Affine2 LocalToCanvas() const;
    /// Local units to screen pixels (bottom-left origin).
    Affine2 LocalToScreen() const;
    /// Screen pixels (bottom-left origin) to local units; false when the element is collapsed (zero scale).
    bool ScreenToLocal(Vec2 screen, Vec2& local) const;
    /// Whether the screen point lies inside the rectangle.
    bool ContainsScreenPoint(Vec2 screen) const;
    /// Corners of the rectangle in world space, in the order bottom left, top left, top right, bottom
    /// right. World space is screen pixels for an overlay canvas and the camera's world for a camera
    /// canvas (the canvas plane at the camera's z plus the plane distance).
    void GetWorldCorners(Vec3 corners[4]) const;
    /// Corners in screen pixels (bottom-left origin), in the same order.
    void GetScreenCorners(Vec2 corners[4]) const;
    /// The pivot in world space (see GetWorldCorners).
    Vec3 worldPosition() const;
    /// Moves the element so that its pivot lands on a world point (its z is ignored).
    void SetWorldPosition(Vec3 world);

    /// One step of the layout: the rectangle and the local-to-parent transform of `child` inside a parent
    /// rectangle. An object without a RectTransform takes the parent's rectangle and its plain Transform.
    static void Place(const GameObject& child, Rect parentRect, Rect& rect, Affine2& toParent);
    /// The rectangle and local-to-canvas transform of any object under a canvas.
    static void Resolve(const GameObject& object, Rect& rect, Affine2& toCanvas);
};

}  // namespace engine
