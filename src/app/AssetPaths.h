#pragma once
// Where the app finds its built assets (configuration, textures, sounds).

#include <string>

namespace app {

/// The asset folder: $HONEYCOMB_ASSET_DIR when set, else `assets` beside the executable's folder,
/// else the build's own asset folder.
std::string AssetDir();

}  // namespace app
