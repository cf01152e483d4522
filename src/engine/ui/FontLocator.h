#pragma once
// Where the default font comes from: on the desktop fontconfig's font with the Chinese glyphs
// (ui/FontLocator.cpp), in the browser the font preloaded with the page's files (web/FontLocatorWeb.cpp).

#include <optional>
#include <string>

namespace engine {

struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
};

/// The default font file of this platform; nullopt when there is none. Logs its choice and any fallback.
std::optional<FontFile> LocateDefaultFont();

}  // namespace engine
