#pragma once
// The heads-up screen of the game scene: the camera canvas with GameUIManager and its scene content (top
// bar with the best score, settings and cash widget, the current score with its streak glow, the refresh
// button, the tips, the start banner, the record badge, the award overlay), and the templates the screen
// builds at run time (combo and score pop-ups, celebrations, fly-in icons, red envelope and red packets).

class GameUIManager;

namespace engine {
class ResourceTable;
class World;
}  // namespace engine

namespace app {

/// Registers "CrushCombo", "CrushScore", "RefreshTopAnim", "RefreshWeeklyTopAnim", "RefreshIcon",
/// "RedEnvelope" and "RedPack" in `table`.
void RegisterHudTemplates(engine::ResourceTable& table);

/// Builds the heads-up canvas in the current scene of `world`, drawn by the main camera above the board,
/// and returns its screen controller. Registers the templates above first.
GameUIManager* BuildGameHud(engine::World& world);

}  // namespace app
