#pragma once
// Orthographic 2D camera: what part of the world appears on screen, and in what order cameras draw.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class CameraClear { SolidColor, DepthOnly, Nothing };

/// Looks at the x-y plane from its object's position. `orthographicSize` is half the visible height in
/// world units (6.4 shows the 12.8-unit height of the 720 × 1280 design). Cameras draw in ascending
/// `depth`; each draws the renderers whose object layer is in its `cullingMask`.
class Camera : public Component {
public:
    float orthographicSize = 6.4f;
    float depth = 0;
    uint32_t cullingMask = 0xffffffffu;
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor = Color::Hex(0x1d2740);
    float nearClipPlane = -1000;  ///< objects with a world z outside near..far are not drawn
    float farClipPlane = 1000;
    /// The main camera is the one the game means when it names no camera (pointer to world, adapters).
    bool isMain = false;

    /// Screen width ÷ height.
    float aspect() const;
    /// World point to screen pixels (bottom-left origin).
    Vec2 WorldToScreenPoint(Vec3 world) const;
    /// Screen pixels (bottom-left origin) to the world point at z 0.
    Vec3 ScreenToWorldPoint(Vec2 screen) const;
    /// World to output pixels with the top-left origin the graphics device draws in.
    Affine2 WorldToPixels() const;

    /// The enabled camera marked main, else the enabled camera of lowest depth; nullptr when none.
    static Camera* main();
    /// Every active and enabled camera, in ascending depth.
    static std::vector<Camera*> all();

    Camera();
    ~Camera() override;

private:
    static inline std::vector<Camera*> s_cameras;
};

}  // namespace engine
