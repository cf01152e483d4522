#include "puzzle/board/LandingPreview.h"

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "puzzle/board/BoardTemplates.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexGrid.h"

namespace Puzzle {

void LandingPreview::OnEnable() {
    Tint();
}

// The pending block changes while the shadow stays shown (the drag moves on to a neighbouring anchor),
// so the tint follows it every frame.
void LandingPreview::LateUpdate() {
    Tint();
}

void LandingPreview::Tint() {
    if (!_sprite) _sprite = GetComponent<engine::SpriteRenderer>();
    if (!_grid) _grid = gameObject().GetComponentInParent<HexGrid>();
    if (!_sprite) return;
    engine::Color tint = engine::Color::White();
    HexGrid* grid = _grid.Get();
    HexBlock* pending = grid ? grid->tempBlock : nullptr;
    if (pending) tint = engine::Lerp(BlockFaceColor(int(pending->color)), engine::Color::White(), 0.35f);
    tint.a = opacity;
    _sprite->color = tint;
    if (!ghost) return;
    int color = pending ? int(pending->color) : -1;
    bool show = color >= 0 && color < kBlockColorCount && pending->colors[size_t(color)].valid();
    ghost->SetEnabled(show);
    if (!show) return;
    ghost->sprite = pending->colors[size_t(color)];
    ghost->color = {1, 1, 1, ghostOpacity};
}

}  // namespace Puzzle
