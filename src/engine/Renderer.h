#pragma once
// Base of everything drawn: world renderers (sprites, particles) and UI canvases.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Camera;
class GraphicsDevice;

/// Where a renderer draws.
enum class RenderSpace {
    World,         ///< by every camera whose culling mask has the object's layer
    CameraCanvas,  ///< by one camera (`targetCamera`), sorted among that camera's world renderers
    Overlay,       ///< over everything, after all cameras, by sorting order
};

/// What a renderer needs to draw one pass.
struct RenderContext {
    GraphicsDevice& device;
    const Camera* camera = nullptr;  ///< nullptr for overlay passes
    Affine2 worldToPixels;           ///< the camera's world to output pixels (top-left origin)
};

/// A drawn component. Every renderer is known to the render pass from construction to destruction and
/// drawn while active and enabled; the pass sorts them by
/// `sortingOrder`, then by world z (larger z is farther and drawn first), then by registration order.
class Renderer : public Component {
public:
    int sortingOrder = 0;

    virtual RenderSpace space() const { return RenderSpace::World; }
    virtual const Camera* targetCamera() const { return nullptr; }
    /// Draws the renderer. Called only while it is active and enabled.
    virtual void Render(RenderContext& context) = 0;

    Renderer();
    ~Renderer() override;

    /// Every existing renderer, active or not (creation order).
    static const std::vector<Renderer*>& all() { return s_renderers; }

private:
    static inline std::vector<Renderer*> s_renderers;
};

/// Draws one frame: every camera in depth order (clear, then its renderers), then the overlays.
void RenderFrame(GraphicsDevice& device);

}  // namespace engine
