#pragma once
// The leaderboard screens' templates (rank panel, rules, settlement notice) and the rank button that the
// start screen and the in-game screen place. Layout in canvas units of the 720 x 1280 design.

#include "engine/Math.h"

namespace engine {
class ResourceTable;
class Transform;
}  // namespace engine

namespace app {

/// Registers (or replaces) the templates of RankPanel, RankExplainBorder, RankSettlementBorder and
/// RankTipsBorder.
void RegisterRankTemplates(engine::ResourceTable& table);
/// The rank button (trophy, caption, attention dot, pointing finger) under `parent`, anchored at
/// `anchor` and centred on `position`.
void AddRankButton(engine::Transform* parent, engine::Vec2 anchor, engine::Vec2 position);

}  // namespace app
