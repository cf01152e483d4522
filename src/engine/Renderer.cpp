/*
 * Keeps the shared list of renderers and draws a frame from it. RenderFrame filters that list for
 * one camera, sorts the result and calls Render on each entry, then makes a last pass for overlays
 * with no camera. The collected items hold raw pointers, so a renderer must stay alive until its
 * pass has drawn.
 */
#include "engine/Renderer.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"

namespace engine {

Renderer::Renderer() { s_renderers.push_back(this); }
Renderer::~Renderer() { std::erase(s_renderers, this); }

namespace {
struct Item {
    Renderer* renderer;
    float z;
    size_t order;
};

// The registration index differs for every item, so ties are always settled and std::sort, which
// is not stable, still gives the same order each frame.
void SortItems(std::vector<Item>& items) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        if (a.z != b.z) return a.z > b.z;
        return a.order < b.order;
    });
}
}  // namespace

void RenderFrame(GraphicsDevice& device) {
    const auto& renderers = Renderer::all();
    std::vector<Item> items;
    items.reserve(renderers.size());
    auto cameras = Camera::all();
    // Starts the frame black when no first camera will clear it to its own colour.
    if (cameras.empty() || cameras.front()->clearFlags != CameraClear::SolidColor) device.Clear(Color::Black());
    for (Camera* camera : cameras) {
        if (camera->clearFlags == CameraClear::SolidColor) device.Clear(camera->backgroundColor);
        items.clear();
        for (size_t i = 0; i < renderers.size(); ++i) {
            Renderer* r = renderers[i];
            if (!r->isActiveAndEnabled()) continue;
            RenderSpace space = r->space();
            if (space == RenderSpace::Overlay) continue;
            if (space == RenderSpace::CameraCanvas && r->targetCamera() != camera) continue;
            if (space == RenderSpace::World) {
                // Masking with 31 keeps the shift inside 32 bits; layer 33 tests bit 1.
                if (!(camera->cullingMask & (1u << (r->gameObject().layer() & 31)))) continue;
            }
            float z = r->transform().position().z;
            if (space == RenderSpace::World && (z < camera->nearClipPlane || z > camera->farClipPlane)) continue;
            // A camera canvas sorts as if at z 0: with equal sortingOrder, a world renderer at z 5
            // draws before it and one at z -1 after it.
            items.push_back({r, space == RenderSpace::World ? z : 0.f, i});
        }
        SortItems(items);
        RenderContext ctx{device, camera, camera->WorldToPixels()};
        for (const Item& it : items) it.renderer->Render(ctx);
    }
    items.clear();
    for (size_t i = 0; i < renderers.size(); ++i)
        if (renderers[i]->isActiveAndEnabled() && renderers[i]->space() == RenderSpace::Overlay)
            items.push_back({renderers[i], 0, i});
    SortItems(items);
    RenderContext overlay{device, nullptr, {}};
    for (const Item& it : items) it.renderer->Render(overlay);
}

}  // namespace engine
