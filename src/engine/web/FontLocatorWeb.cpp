// The browser's default font: the one font file the page preloads into its file system, cut down at
// build time to the glyphs of the game's texts (see src/app/web/CMakeLists.txt).
#include <sys/stat.h>

#include "engine/Log.h"
#include "engine/ui/FontLocator.h"

namespace engine {

std::optional<FontFile> LocateDefaultFont() {
    static constexpr const char* kPath = "/fonts/default.ttf";
    struct stat info {};
    if (stat(kPath, &info) != 0) {
        log::Error("font: {0} is not among the page's files", kPath);
        return std::nullopt;
    }
    log::Info("font: {0}", kPath);
    return FontFile{kPath, 0, "preloaded"};
}

}  // namespace engine
