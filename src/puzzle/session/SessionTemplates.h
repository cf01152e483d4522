#pragma once
// The templates of the game session: the touch effect "TouchSg" (a widening ring with a few sparkles,
// animation "animation", 0.45 s) and the tutorial's finger guide "GuideMove" (the finger with its tap
// ring and the holder of the translucent piece copy).

namespace engine {
class ResourceTable;
}

namespace Puzzle {

/// Registers (or replaces) both templates in `table`. Sprites load when an object is built.
void RegisterSessionTemplates(engine::ResourceTable& table);

}  // namespace Puzzle
