#pragma once
// The screen as the game sees it: output size in pixels and the safe area. Pixel coordinates in the
// game's API have their origin at the bottom left, y up.

#include "engine/Math.h"

namespace engine {

class Screen {
public:
    static int width() { return s_width; }
    static int height() { return s_height; }
    /// The part of the screen clear of notches and rounded corners, in pixels (bottom-left origin).
    static Rect safeArea() { return s_safeArea.w > 0 ? s_safeArea : Rect{0, 0, float(s_width), float(s_height)}; }

    /// Set by the frame loop from the graphics device (and by tests).
    static void SetSize(int width, int height) {
        s_width = width;
        s_height = height;
    }
    static void SetSafeArea(Rect area) { s_safeArea = area; }

private:
    static inline int s_width = 720;
    static inline int s_height = 1280;
    static inline Rect s_safeArea{};
};

}  // namespace engine
