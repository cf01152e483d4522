#pragma once
// How a sprite is coloured when drawn: a tint, a saturation and a brightness change, and a blend mode.

#include <string>

#include "engine/Math.h"

namespace engine {

enum class BlendMode { Alpha, Additive, Multiply };

/// A drawing material. Materials are plain values shared by pointer; the owner (usually a configuration
/// or a component) keeps them alive while renderers point at them. Saturation and brightness are baked
/// into a cached variant of the texture the first time they are used with it.
struct Material {
    std::string name;
    Color tint = Color::White();  ///< multiplied with the renderer's colour
    float saturation = 1;         ///< 0 grey, 1 unchanged
    float brightness = 0;         ///< added to every channel, -1..1
    BlendMode blend = BlendMode::Alpha;

    bool changesPixels() const { return saturation != 1 || brightness != 0; }
};

}  // namespace engine
