#pragma once
// The templates of the red-envelope popups ("RedEnvelopeBorder", "RedEnvelopeBorderForFirst"): a festive
// red envelope card over the dimmed game, registered by class name so PopupManager::ShowDialog<T>() finds
// them.

namespace engine {
class ResourceTable;
}

namespace app {

/// Registers (or replaces) both templates in `table`. Sprites load when a popup is first shown.
void RegisterEnvelopeTemplates(engine::ResourceTable& table);

}  // namespace app
