/*
 * Tries the environment, then the executable's location, then the build's default; only the second
 * is checked for existence.
 */
#include "app/AssetPaths.h"

#include <cstdlib>
#include <filesystem>

namespace app {

std::string AssetDir() {
    if (const char* env = std::getenv("HONEYCOMB_ASSET_DIR"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two levels up: /opt/game/bin/app gives /opt/game/assets.
        auto beside = exe.parent_path().parent_path() / "assets";
        if (std::filesystem::is_directory(beside, ec)) return beside.string();
    }
    return HONEYCOMB_DEFAULT_ASSET_DIR;
}

}  // namespace app
