#pragma once
// The landing preview of a cell drawn in the colour of the piece that would land there: sits on the
// cell's shadow object and, while shown, shows a translucent ghost of the pending block (the cell's
// tempBlock) and tints the object's glowing rim with a light version of its colour.

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class SpriteRenderer;
}

namespace Puzzle {

class HexGrid;

class LandingPreview : public engine::Component {
public:
    /// Opacity of the rim, 0..1.
    float opacity = 0.7f;
    /// Draws the ghost block; may be null (rim only).
    engine::SpriteRenderer* ghost = nullptr;
    /// Opacity of the ghost block, 0..1.
    float ghostOpacity = 0.55f;

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Tint();

    engine::Ref<HexGrid> _grid;
    engine::Ref<engine::SpriteRenderer> _sprite;
};

}  // namespace Puzzle
