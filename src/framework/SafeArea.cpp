/*
 * Converts the safe rectangle from screen pixels into anchor fractions, leaving the anchors
 * untouched when the screen has no area to divide by.
 */
#include "framework/SafeArea.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/ui/RectTransform.h"

namespace OrvoFramework {

void SafeArea::Awake() {
    auto* rt = GetComponent<engine::RectTransform>();
    float width = float(engine::Screen::width()), height = float(engine::Screen::height());
    if (!rt || width <= 0 || height <= 0) {
        engine::log::Warn("SafeArea on '{0}': needs a RectTransform and a screen with an area",
                          gameObject().name());
        return;
    }
    engine::Rect area = engine::Screen::safeArea();
    // With height 2000, an area at y 100 with h 1800 gives vertical anchors 0.05 and 0.95.
    rt->anchorMin = {area.x / width, area.y / height};
    rt->anchorMax = {(area.x + area.w) / width, (area.y + area.h) / height};
}

}  // namespace OrvoFramework
