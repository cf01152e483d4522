// The desktop's default font, found through fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/Log.h"
#include "engine/ui/FontLocator.h"

namespace engine {

namespace {
// Compared for exact equality with each family name a font lists; any other name containing "Micro
// Hei" reaches rank 1 at best.
constexpr const char* kPreferredFamily = "WenQuanYi Micro Hei";

// Fonts covering simplified Chinese, best first: the preferred family, then other Micro Hei faces, then
// proportional fonts, then the rest; ties broken by file and face so the choice does not depend on the
// order fontconfig lists them in.
std::optional<FontFile> FindChineseFont(FcConfig* config) {
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    // The listed patterns carry only the properties named here, so a new property read in the loop
    // below must be added here too. The null pointer ends the variadic list.
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_SPACING, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return std::nullopt;

    std::vector<std::tuple<int, FontFile>> found;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        int index = 0;
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        // Stays in place when the pattern has no spacing value, so such a font ranks as
        // proportional.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        int rank = spacing == FC_PROPORTIONAL ? 2 : 3;
        std::string first;
        FcChar8* family = nullptr;
        // A font may list several family names, so all are tested and the best rank wins. A
        // monospaced font starts at 3 and drops to 1 on a Micro Hei name; once 0 is reached, later
        // names cannot raise it. The first name is kept for the log.
        for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            std::string name = reinterpret_cast<const char*>(family);
            if (n == 0) first = name;
            if (name == kPreferredFamily)
                rank = 0;
            else if (name.find("Micro Hei") != std::string::npos)
                rank = std::min(rank, 1);
        }
        // The strings are copied because `file` and `family` point into `set`, which is destroyed
        // after the loop.
        found.push_back({rank, FontFile{reinterpret_cast<const char*>(file), index, first}});
    }
    FcFontSetDestroy(set);
    if (found.empty()) return std::nullopt;
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const FontFile& fa = std::get<1>(a);
        const FontFile& fb = std::get<1>(b);
        // Rank decides before path: rank 1 at /b.ttc beats rank 2 at /a.ttf. Within one collection
        // of equal rank, the lower face index wins.
        return std::tie(std::get<0>(a), fa.path, fa.index) < std::tie(std::get<0>(b), fb.path, fb.index);
    });
    return std::get<1>(found.front());
}

std::optional<FontFile> FindAnyFont(FcConfig* config) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) return std::nullopt;
    // Both substitutions must run before the match: the first applies the configuration's rules to
    // the pattern, the second fills in properties still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FontFile> out;
    FcChar8* file = nullptr;
    // A match without a file path leaves `out` empty. The strings are copied before `match`, which
    // owns them, is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FontFile f{reinterpret_cast<const char*>(file), 0, {}};
        FcPatternGetInteger(match, FC_INDEX, 0, &f.index);
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            f.family = reinterpret_cast<const char*>(family);
        out = f;
    }
    FcPatternDestroy(match);
    return out;
}
}  // namespace

// Language coverage comes first; the sans-serif match runs only when that search returns nothing.
// The result holds its own strings, so it stays usable after the configuration is destroyed.
std::optional<FontFile> LocateDefaultFont() {
    std::optional<FontFile> file;
    // A private configuration, destroyed after the one lookup: fontconfig's global one is never
    // freed unless the whole library is shut down.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        file = FindChineseFont(config);
        if (file) {
            log::Info("font: {0} ({1}, face {2})", file->family, file->path, file->index);
        } else {
            log::Error(
                "font: fontconfig knows no font with Chinese glyphs (install fonts-wqy-microhei); "
                "Chinese texts will show missing glyphs");
            file = FindAnyFont(config);
            if (file) log::Warn("font: falling back to {0} ({1})", file->family, file->path);
        }
        FcConfigDestroy(config);
    } else {
        log::Error("font: fontconfig could not be initialised");
    }
    return file;
}

}  // namespace engine
