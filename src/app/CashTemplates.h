#pragma once
// The templates of the cash edition's withdrawal records popup with its row, registered in the resource table under their class names so that the
// popup manager builds them on first use.

namespace engine {
class ResourceTable;
}

namespace app {

/// Registers (or replaces) the templates in `table`.
void RegisterCashTemplates(engine::ResourceTable& table);

}  // namespace app
