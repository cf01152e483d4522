#pragma once
// Clips what is below a UI element to the element's rectangle, for drawing and for the pointer.

#include "engine/Component.h"

namespace engine {

/// While enabled, children of this object are drawn and hit only inside its rectangle (the axis-aligned
/// bounds of it on screen when rotated). Nested masks intersect. The object's own graphics are not clipped.
class RectMask : public Component {};

}  // namespace engine
