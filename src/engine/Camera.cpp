/*
 * Converts between world units and pixels, and keeps a registry of cameras that each one joins on
 * construction and leaves on destruction. Both point conversions go through WorldToPixels, so they
 * stay consistent with drawing.
 */
#include "engine/Camera.h"

#include <algorithm>

#include "engine/Screen.h"
#include "engine/Transform.h"

namespace engine {

float Camera::aspect() const { return Screen::height() > 0 ? float(Screen::width()) / float(Screen::height()) : 1; }

Affine2 Camera::WorldToPixels() const {
    // Pixels per world unit: a 1280-pixel height with size 6.4 gives 1280 / 12.8 = 100. A size of
    // 0 or less falls back to 1, which keeps the matrix invertible.
    float ppu = orthographicSize > 0 ? float(Screen::height()) / (2 * orthographicSize) : 1;
    Vec3 eye = transform().position();
    // x' = (x - eye.x) * ppu + w/2 ; y' = h/2 - (y - eye.y) * ppu
    return {ppu, 0, 0, -ppu, Screen::width() * 0.5f - eye.x * ppu, Screen::height() * 0.5f + eye.y * ppu};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec2 px = WorldToPixels().Apply(world.xy());
    return {px.x, float(Screen::height()) - px.y};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
    Vec2 px{screen.x, float(Screen::height()) - screen.y};
    Vec2 w = WorldToPixels().Inverse().Apply(px);
    return {w.x, w.y, 0};
}

Camera::Camera() { s_cameras.push_back(this); }
Camera::~Camera() { std::erase(s_cameras, this); }

std::vector<Camera*> Camera::all() {
    std::vector<Camera*> list;
    for (Camera* c : s_cameras)
        if (c->isActiveAndEnabled()) list.push_back(c);
    // Stable, so cameras of equal depth stay in creation order.
    std::stable_sort(list.begin(), list.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return list;
}

Camera* Camera::main() {
    for (Camera* c : s_cameras)
        if (c->isMain && c->isActiveAndEnabled()) return c;
    auto list = all();
    return list.empty() ? nullptr : list.front();
}

}  // namespace engine
