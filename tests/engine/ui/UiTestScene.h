#pragma once
// Shared set-up of the UI tests: a 720 × 1280 screen, an event system and helpers that place elements by
// their screen rectangle.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::testing {

/// Gives an element the rectangle `r`, relative to its parent's lower-left corner.
inline RectTransform* Place(RectTransform* rt, Rect r) {
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->sizeDelta = {r.w, r.h};
    rt->SetAnchoredPosition({r.x, r.y});
    return rt;
}

/// A flat-coloured image with the rectangle `r` under `parent`.
inline Image* MakeImage(const std::string& name, Transform& parent, Rect r, Color color = Color::White()) {
    RectTransform* rt = Place(RectTransform::Create(name, &parent), r);
    auto* image = rt->gameObject().AddComponent<Image>();
    image->color = color;
    return image;
}

inline Transform& T(Component* c) {
    return c->transform();
}

class UiTestScene {
public:
    UiTestScene() {
        Screen::SetSize(720, 1280);
        Input::Reset();
        eventSystem = world.CreateObject("EventSystem")->AddComponent<EventSystem>();
    }
    ~UiTestScene() { Input::Reset(); }

    /// An overlay canvas of scale 1 (canvas units are screen pixels).
    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto* c = world.CreateObject(name)->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }

    /// Name of the topmost raycast target at a screen point, or "" when none.
    std::string HitAt(Vec2 p) const {
        Graphic* g = eventSystem->Raycast(p);
        return g ? g->gameObject().name() : std::string{};
    }

    World world;
    EventSystem* eventSystem;
};

/// A headless 720 × 1280 drawing device. Tests that draw derive from it before UiTestScene, so that the
/// world (and the textures its components hold) goes before the device.
class HeadlessDevice {
public:
    HeadlessDevice() : device(GraphicsDevice::CreateHeadless(720, 1280)) {}
    std::unique_ptr<GraphicsDevice> device;
};

/// The pixels of one drawn frame, addressed in screen pixels (bottom-left origin).
class Frame {
public:
    explicit Frame(GraphicsDevice& device) : _width(device.width()), _height(device.height()) {
        device.Clear(Color::Black());
        RenderFrame(device);
        _rgba = device.ReadPixels();
    }
    /// Red, green, blue, alpha of the pixel whose lower-left corner is (x, y).
    const uint8_t* At(int x, int y) const {
        return &_rgba[(size_t(_height - 1 - y) * size_t(_width) + size_t(x)) * 4];
    }
    /// Pixels inside `r` (screen pixels) whose brightest channel is above `threshold`.
    int CountLit(Rect r, int threshold = 127) const {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + r.w); ++x)
                if (x >= 0 && y >= 0 && x < _width && y < _height) {
                    const uint8_t* p = At(x, y);
                    if (std::max({p[0], p[1], p[2]}) > threshold) ++n;
                }
        return n;
    }
    /// Bounds of the lit pixels inside `r`; w and h are 0 when there are none.
    Rect LitBounds(Rect r, int threshold = 127) const {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + r.w); ++x) {
                const uint8_t* p = At(x, y);
                if (std::max({p[0], p[1], p[2]}) <= threshold) continue;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        if (x1 < 0) return {};
        return {float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
    }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    int _width, _height;
    std::vector<uint8_t> _rgba;
};

}  // namespace engine::testing
