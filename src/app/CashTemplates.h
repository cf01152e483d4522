#pragma once
// The templates of the cash edition's withdraw panel with its tier row, the withdrawal records popup with
// its row, and the rules popup, registered in the resource table under their class names so that the
// popup manager builds them on first use.

namespace engine {
class ResourceTable;
}

namespace app {

/// Registers (or replaces) the templates in `table`.
void RegisterCashTemplates(engine::ResourceTable& table);

/// The rules text of the withdraw panel's rules popup.
extern const char* const kWithdrawRulesText;

}  // namespace app
