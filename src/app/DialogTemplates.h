#pragma once
// The templates of the settings dialog, the drag-style dialog, the rating request and the log-off
// confirmation, registered in the resource table under their class names so that the popup manager builds
// them on first use.

namespace engine {
class ResourceTable;
}

namespace app {

/// Registers (or replaces) the dialogs' templates in `table`.
void RegisterDialogTemplates(engine::ResourceTable& table);

}  // namespace app
