#pragma once
// Small builders for the simulated host's overlays: a screen overlay canvas above the game, flat panels,
// labels and buttons. Everything is laid out on the 720 × 1280 reference.

#include "engine/Math.h"

#include <string>

namespace engine {
class Button;
class Canvas;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class SimUi {
public:
    /// Above every game canvas and above the ad mask (32765), which an ad's own screen covers on a phone:
    /// the mask must not swallow the taps on the ad's close button.
    static constexpr int kOverlaySortingOrder = 32766;

    /// An overlay canvas object under `parent`, scaled from the reference resolution.
    static engine::Canvas* CreateOverlayCanvas(const std::string& name, engine::Transform* parent,
                                               int sortingOrder = kOverlaySortingOrder);
    /// A flat-coloured rectangle of `size` at `position` (from the parent's centre); it catches the pointer.
    static engine::RectTransform* AddPanel(const std::string& name, engine::Transform* parent,
                                           engine::Color color, engine::Vec2 size,
                                           engine::Vec2 position = {});
    /// A panel stretched over the whole parent.
    static engine::RectTransform* AddFullPanel(const std::string& name, engine::Transform* parent,
                                               engine::Color color);
    /// A centred single-line label filling its parent; it lets the pointer through.
    static engine::Text* AddLabel(engine::Transform* parent, const std::string& text, int fontSize,
                                  engine::Color color = engine::Color::White());
    /// A coloured button with a centred label.
    static engine::Button* AddButton(const std::string& name, engine::Transform* parent,
                                     const std::string& label, engine::Color color, engine::Vec2 size,
                                     engine::Vec2 position, int fontSize = 30);
};
