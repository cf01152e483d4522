/*
 * Maps between canvas units, screen points, pixels and world positions, and draws the UI tree
 * below a root canvas. Scale, camera and plane distance come from the root, the outermost Canvas
 * at or above an object, so nested canvases share its coordinates. Render acts only on a root:
 * CollectItems flattens the hierarchy into items carrying transform, alpha and clip, which are
 * then drawn in that order. Canvases join s_canvases on construction and leave it on destruction.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Canvas::Canvas() {
    s_canvases.push_back(this);
}
Canvas::~Canvas() {
    std::erase(s_canvases, this);
}

void Canvas::Awake() {
    gameObject().GetOrAddComponent<RectTransform>();
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    // An enabled CanvasScaler on the root overrides the factor set through SetScaleFactor.
    if (auto* scaler = root->GetComponent<CanvasScaler>(); scaler && scaler->enabled())
        return scaler->CurrentScaleFactor();
    return root->_scaleFactor;
}

void Canvas::SetScaleFactor(float factor) {
    // Zero, negative and NaN factors become 1, because rect() divides by the scale.
    _scaleFactor = factor > 0 ? factor : 1;
}

Canvas* Canvas::RootCanvasOf(const GameObject& object) {
    Canvas* found = nullptr;
    // The climb goes on after a match, so the outermost canvas wins; null means none was found.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::isRootCanvas() const {
    return RootCanvasOf(gameObject()) == this;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = RootCanvasOf(gameObject());
    return root ? root : const_cast<Canvas*>(this);
}

Rect Canvas::rect() const {
    float s = scaleFactor();
    // At 1920x1080 and scale 2 the result is {-480, -270, 960, 540}, with the origin at the
    // screen's centre.
    float w = float(Screen::width()) / s, h = float(Screen::height()) / s;
    return {-w * 0.5f, -h * 0.5f, w, h};
}

Affine2 Canvas::CanvasToScreen() const {
    float s = scaleFactor();
    return {s, 0, 0, s, Screen::width() * 0.5f, Screen::height() * 0.5f};
}

Affine2 Canvas::CanvasToPixels() const {
    float s = scaleFactor();
    // Y is negated because pixels count downwards: at height 1080 and scale 2, canvas y 270 lands
    // on pixel 0, not 1080.
    return {s, 0, 0, -s, Screen::width() * 0.5f, Screen::height() * 0.5f};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    return CanvasToScreen().Inverse().Apply(screen);
}

bool Canvas::usesCamera() const {
    const Canvas* root = rootCanvas();
    // With no camera set the canvas behaves as an overlay, so callers may dereference worldCamera
    // once this holds.
    return root->renderMode == CanvasRenderMode::ScreenSpaceCamera && root->worldCamera;
}

Vec3 Canvas::CanvasToWorld(Vec2 p) const {
    if (!usesCamera()) return Vec3(CanvasToScreen().Apply(p));
    const Canvas* root = rootCanvas();
    const Camera& cam = *root->worldCamera;
    // orthographicSize is half the view height: size 5 on a 1000-pixel-high screen gives 0.01
    // world units per pixel.
    float worldPerPixel = Screen::height() > 0 ? 2 * cam.orthographicSize / float(Screen::height()) : 0;
    Vec3 eye = cam.transform().position();
    float unit = scaleFactor() * worldPerPixel;
    return {eye.x + p.x * unit, eye.y + p.y * unit, eye.z + root->planeDistance};
}

Vec2 Canvas::WorldToCanvas(Vec3 world) const {
    if (!usesCamera()) return ScreenToCanvas(world.xy());
    const Camera& cam = *rootCanvas()->worldCamera;
    float worldPerPixel = Screen::height() > 0 ? 2 * cam.orthographicSize / float(Screen::height()) : 0;
    float unit = scaleFactor() * worldPerPixel;
    // A zero screen height or camera size would otherwise divide by zero.
    if (unit == 0) return {};
    Vec3 eye = cam.transform().position();
    return {(world.x - eye.x) / unit, (world.y - eye.y) / unit};
}

RenderSpace Canvas::space() const {
    return usesCamera() ? RenderSpace::CameraCanvas : RenderSpace::Overlay;
}

const Camera* Canvas::targetCamera() const {
    return usesCamera() ? rootCanvas()->worldCamera.Get() : nullptr;
}

namespace {
struct WalkState {
    Affine2 toCanvas;
    Rect rect;
    float alpha = 1;
    bool blocksRaycasts = true;
    bool clipped = false;
    Rect clip;
};

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

Rect BoundsInCanvas(const Affine2& toCanvas, Rect r) {
    // All four corners are needed, since under rotation any of them can be an extreme.
    Vec2 p[4] = {toCanvas.Apply({r.x, r.y}), toCanvas.Apply({r.x + r.w, r.y}),
                 toCanvas.Apply({r.x, r.y + r.h}), toCanvas.Apply({r.x + r.w, r.y + r.h})};
    Vec2 lo = p[0], hi = p[0];
    for (const Vec2& q : p) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Groups are folded in before any graphic is emitted, so component order on the object doesn't
// affect its alpha; nested alphas of 0.5 multiply to 0.25. The state is a copy, so changes reach
// descendants but not siblings.
void Walk(const GameObject& o, WalkState state, std::vector<CanvasItem>& out) {
    for (auto& c : o.components()) {
        auto* group = dynamic_cast<const CanvasGroup*>(c.get());
        if (!group || !group->isActiveAndEnabled()) continue;
        if (group->ignoreParentGroups) {
            state.alpha = group->alpha();
            state.blocksRaycasts = group->blocksRaycasts;
        } else {
            state.alpha *= group->alpha();
            state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
        }
    }
    bool masks = false;
    for (auto& c : o.components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled())
            out.push_back({g, state.toCanvas, state.rect, state.alpha, state.blocksRaycasts, state.clipped,
                           state.clip});
        if (auto* m = dynamic_cast<const RectMask*>(c.get()); m && m->isActiveAndEnabled()) masks = true;
    }
    // Done after this object's own graphics are emitted, so its mask clips descendants only;
    // nested masks intersect.
    if (masks) {
        Rect bounds = BoundsInCanvas(state.toCanvas, state.rect);
        state.clip = state.clipped ? Intersect(state.clip, bounds) : bounds;
        state.clipped = true;
    }
    // Parents are emitted before children and earlier siblings before later ones, so later items
    // draw over them.
    for (auto& child : o.children()) {
        if (!child->activeInHierarchy() || child->IsDestroying()) continue;
        if (auto* nested = child->GetComponent<Canvas>(); nested && !nested->enabled()) continue;
        WalkState next = state;
        Affine2 toParent;
        RectTransform::Place(*child, state.rect, next.rect, toParent);
        next.toCanvas = state.toCanvas * toParent;
        Walk(*child, next, out);
    }
}
}  // namespace

void Canvas::CollectItems(std::vector<CanvasItem>& out) const {
    WalkState root;
    root.rect = rect();
    Walk(gameObject(), root, out);
}

void Canvas::Render(RenderContext& context) {
    if (!isRootCanvas()) return;  // nested canvases are drawn by their root, in hierarchy order
    std::vector<CanvasItem> items;
    CollectItems(items);
    Affine2 toPixels = CanvasToPixels();
    float scale = scaleFactor();
    for (const CanvasItem& item : items) {
        // Skipped here rather than in Walk, so CollectItems still lists fully transparent
        // graphics.
        if (item.alpha <= 0) continue;
        UiDrawArgs args{context.device, toPixels * item.toCanvas, item.rect, item.alpha, scale, false, {}};
        if (item.clipped) {
            // Canvas y is up and pixels y down: the clip's top edge gives its pixel y.
            args.clipped = true;
            // With scale 2, screen height 1080, clip y 0 and h 100, the top is 540 - 200 = 340 and
            // the height 200.
            args.clip = {toPixels.tx + item.clip.x * scale, toPixels.ty - (item.clip.y + item.clip.h) * scale,
                         item.clip.w * scale, item.clip.h * scale};
        }
        item.graphic->Draw(args);
    }
}

}  // namespace engine
