#pragma once
// The root of a UI tree: maps canvas units to the screen and draws every graphic below it.

#include <vector>

#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

namespace engine {

class Graphic;

enum class CanvasRenderMode {
    ScreenSpaceOverlay,  ///< drawn after every camera, by sorting order
    ScreenSpaceCamera,   ///< drawn by `worldCamera` among its world renderers, by sorting order
};

/// One graphic of a canvas as laid out for drawing and hit testing, in drawing order.
struct CanvasItem {
    Graphic* graphic = nullptr;
    Affine2 toCanvas;            ///< the graphic's local units to canvas units
    Rect rect;                   ///< the graphic's rectangle in its local units
    float alpha = 1;             ///< product of the fading groups above it
    bool blocksRaycasts = true;  ///< false when a fading group above it lets the pointer through
    bool clipped = false;        ///< inside a RectMask: only `clip` is drawn and hit
    Rect clip;                   ///< canvas units
};

/// A canvas spans the whole screen: canvas units map to output pixels by `scaleFactor()`, with the origin
/// at the screen's centre and y up, whatever the render mode. In camera mode the canvas is drawn by
/// `worldCamera` and sorted among that camera's renderers (without a camera it draws as an overlay); the
/// camera's position does not move the canvas on screen, it only places the canvas in the camera's world
/// (at the camera's z plus `planeDistance`).
///
/// Only a root canvas (one with no canvas above it) draws. It draws, in hierarchy order (parents before
/// children, siblings first to last), every active and enabled Graphic below it, a nested canvas's
/// included; a disabled nested canvas hides what is below it. `sortingOrder` (from Renderer) orders root
/// canvases of the same pass.
class Canvas : public Renderer {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;

    Canvas();
    ~Canvas() override;

    /// Output pixels per canvas unit: the CanvasScaler's factor when the object has an enabled one,
    /// otherwise the value set with SetScaleFactor (default 1). A nested canvas uses its root's.
    float scaleFactor() const;
    void SetScaleFactor(float factor);

    bool isRootCanvas() const;
    /// The topmost canvas at or above this one.
    Canvas* rootCanvas() const;
    /// The root canvas of an object (the topmost canvas at or above it), or nullptr.
    static Canvas* RootCanvasOf(const GameObject& object);

    /// The screen in canvas units, centred on the origin.
    Rect rect() const;
    /// Canvas units to screen pixels (bottom-left origin).
    Affine2 CanvasToScreen() const;
    /// Canvas units to output pixels (top-left origin), as the graphics device draws.
    Affine2 CanvasToPixels() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    /// Canvas units to world space: screen pixels (z 0) in overlay mode, the camera's world in camera mode.
    Vec3 CanvasToWorld(Vec2 canvasPoint) const;
    Vec2 WorldToCanvas(Vec3 world) const;

    /// Lays out every drawn graphic below this root canvas, in drawing order.
    void CollectItems(std::vector<CanvasItem>& out) const;

    RenderSpace space() const override;
    const Camera* targetCamera() const override;
    void Render(RenderContext& context) override;

    /// Every existing canvas (creation order).
    static const std::vector<Canvas*>& all() { return s_canvases; }

protected:
    void Awake() override;

private:
    bool usesCamera() const;

    float _scaleFactor = 1;
    static inline std::vector<Canvas*> s_canvases;
};

}  // namespace engine
