#pragma once
// The templates of the game-over popup ("PassBorderUI") and the revival popup ("RevivalBorderUI"), built
// on the shared dialog frame and registered by class name so PopupManager::ShowDialog<T>() finds them.

namespace engine {
class ResourceTable;
}

namespace app {

/// Registers (or replaces) both templates in `table`. Sprites load when a popup is first shown.
void RegisterEndGameTemplates(engine::ResourceTable& table);

}  // namespace app
