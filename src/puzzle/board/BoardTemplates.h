#pragma once
// The production templates of the board, registered by name in a resource table:
//   "HexBlock"             one block: its sprite, the five colour sprites, the four status materials and
//                          the put-down burst;
//   "HexGroup"             one piece: its block root, touch circle and HexGroup component;
//   "HexGrid"              one board cell: its sprite, the landing preview "shadow" (a ghost of the
//                          block about to land in a rim of its colour) and the pulsing only-place mark
//                          "selected", both hidden; BoardLayout::Apply adds the outline;
//   "CrushEffect_{c}_{n}"  the burst along a cleared line of n cells (5..9) in colour c (0..4), drawn
//                          for a horizontal line and turned onto the line by CrushEffect::Play.
// Sprites are loaded from the table's asset folder when a template is built.

#include <string>

#include "engine/Math.h"

namespace engine {
class GameObject;
class ResourceTable;
struct Material;
}  // namespace engine

namespace Puzzle {

/// Shortest and longest clearable line of the board, in cells.
inline constexpr int kShortestLine = 5;
inline constexpr int kLongestLine = 9;

/// Registers (or replaces) every template above in `table`. The factories keep a reference to `table`.
void RegisterBoardTemplates(engine::ResourceTable& table);

/// "CrushEffect_{color}_{cells}".
std::string CrushEffectTemplateName(int color, int cells);

/// Face colour of the block sprite of `color` (0..4; other values are clamped), for tinting
/// colour-matched effects.
engine::Color BlockFaceColor(int color);

/// The four block materials, indexed by GroupStatus; they live for the whole run.
const engine::Material& BlockMaterial(int status);

}  // namespace Puzzle
