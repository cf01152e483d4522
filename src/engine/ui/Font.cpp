/*
 * Keeps one shared Font per path and face index in a registry that owns them, and answers size,
 * coverage and rendering queries through SDL_ttf. Queries go through Face, which opens the file on
 * first use and sets the one face to the requested pixel size. A face pointer therefore has the
 * right size only until the next query on that Font. When no face can be had, queries return
 * false, zero or an empty bitmap.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "engine/Log.h"
#include "engine/ui/FontLocator.h"

namespace engine {

namespace {
TTF_Font* F(void* p) {
    return static_cast<TTF_Font*>(p);
}

// Holding fonts by unique_ptr keeps their addresses stable when the vector grows, so pointers
// handed out last until CloseAll.
struct Registry {
    std::vector<std::unique_ptr<Font>> fonts;
    Font* defaultFont = nullptr;
    bool lookedUp = false;
};
Registry& Fonts() {
    static Registry registry;
    return registry;
}

}  // namespace

// Registry ----------------------------------------------------------------------------------------

Font::Font(std::string path, int faceIndex, std::string family)
    : _path(std::move(path)), _faceIndex(faceIndex), _family(std::move(family)) {}

Font::~Font() {
    if (_face) TTF_CloseFont(F(_face));
}

Font* Font::FromFile(const std::string& path, int faceIndex) {
    Registry& r = Fonts();
    for (auto& f : r.fonts)
        if (f->_path == path && f->_faceIndex == faceIndex) return f.get();
    r.fonts.push_back(std::unique_ptr<Font>(new Font(path, faceIndex, {})));
    return r.fonts.back().get();
}

// The search runs once, even when it finds nothing. Callers then still get a Font, but its path is
// empty, so Face returns nullptr without trying to open it.
Font* Font::Default() {
    Registry& r = Fonts();
    if (r.defaultFont) return r.defaultFont;
    if (!r.lookedUp) {
        r.lookedUp = true;
        std::optional<FontFile> file = LocateDefaultFont();
        if (!file) log::Error("font: no font file found; texts will not be drawn");
        Font* f = FromFile(file ? file->path : std::string{}, file ? file->index : 0);
        if (file) f->_family = file->family;
        r.defaultFont = f;
    }
    return r.defaultFont;
}

// Does not take ownership. Setting lookedUp makes a null font stick: Default then returns nullptr
// instead of searching.
void Font::SetDefault(Font* font) {
    Registry& r = Fonts();
    r.defaultFont = font;
    r.lookedUp = true;
}

// Destroys every Font, so pointers obtained earlier dangle. Clearing lookedUp lets the next
// Default search again.
void Font::CloseAll() {
    Registry& r = Fonts();
    r.fonts.clear();
    r.defaultFont = nullptr;
    r.lookedUp = false;
}

// Faces -------------------------------------------------------------------------------------------

void* Font::Face(int pixelSize) {
    if (_failed || _path.empty()) return nullptr;
    pixelSize = std::max(1, pixelSize);
    // One face for every size, set to the size asked for: a face of its own per size holds its own copy
    // of the font's tables (a few hundred KB each for the Chinese font).
    if (_face) {
        // _faceSize changes only on success, so a failed resize is tried again at the next call.
        if (pixelSize != _faceSize && TTF_SetFontSize(F(_face), pixelSize) == 0) _faceSize = pixelSize;
        return _face;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log::Error("font: SDL_ttf cannot start: {0}", TTF_GetError());
        _failed = true;
        return nullptr;
    }
    TTF_Font* face = TTF_OpenFontIndex(_path.c_str(), pixelSize, _faceIndex);
    if (!face) {
        log::Error("font: cannot open {0}: {1}", _path, TTF_GetError());
        // A failure is remembered, so later queries neither retry nor log again.
        _failed = true;
        return nullptr;
    }
    _face = face;
    _faceSize = pixelSize;
    return face;
}

bool Font::valid() {
    return Face(16) != nullptr;
}

// Glyph coverage does not depend on size, so 16 serves only to get a face. Empty text passes if
// the face opens.
bool Font::HasGlyphs(std::string_view utf8) {
    TTF_Font* face = F(Face(16));
    if (!face) return false;
    for (char32_t cp : CodePoints(utf8)) {
        if (cp == U'\n' || cp == U'\r' || cp == U'\t') continue;
        if (!TTF_GlyphIsProvided32(face, Uint32(cp))) return false;
    }
    return true;
}

int Font::LineSkip(int pixelSize) {
    TTF_Font* face = F(Face(pixelSize));
    return face ? TTF_FontLineSkip(face) : 0;
}

int Font::LineHeight(int pixelSize) {
    TTF_Font* face = F(Face(pixelSize));
    return face ? TTF_FontHeight(face) : 0;
}

int Font::MeasureWidth(int pixelSize, std::string_view utf8) {
    TTF_Font* face = F(Face(pixelSize));
    if (!face || utf8.empty()) return 0;
    int w = 0, h = 0;
    // SDL_ttf needs a terminated string, which a string_view does not guarantee.
    std::string text(utf8);
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

Font::Bitmap Font::RenderLine(int pixelSize, std::string_view utf8) {
    Bitmap out;
    TTF_Font* face = F(Face(pixelSize));
    if (!face || utf8.empty()) return out;
    std::string text(utf8);
    // Drawn in white because only the alpha channel is kept.
    SDL_Surface* s = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        log::Warn("font: cannot render \"{0}\": {1}", text, TTF_GetError());
        return out;
    }
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        out.width = argb->w;
        out.height = argb->h;
        out.alpha.resize(size_t(out.width) * size_t(out.height));
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            // Rows are found by pitch, which may exceed width * 4; the output is packed without
            // padding. A pixel 0x80FFFFFF yields 128.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) +
                                                              size_t(y) * size_t(argb->pitch));
            for (int x = 0; x < argb->w; ++x)
                out.alpha[size_t(y) * size_t(out.width) + size_t(x)] = uint8_t(row[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        if (argb != s) SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(s);
    return out;
}

// UTF-8 -------------------------------------------------------------------------------------------

std::u32string Font::CodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        char32_t cp = b;
        if (b < 0x80) {
            out.push_back(cp);
            ++i;
            continue;
        }
        if ((b & 0xe0) == 0xc0)
            extra = 1, cp = b & 0x1f;
        else if ((b & 0xf0) == 0xe0)
            extra = 2, cp = b & 0x0f;
        else if ((b & 0xf8) == 0xf0)
            extra = 3, cp = b & 0x07;
        // The last continuation byte must lie inside the text. A stray continuation byte leaves
        // extra at 0 and fails here too.
        bool ok = extra > 0 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives
            // U+00E9.
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xc0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3f);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');  // resynchronise at the next byte
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace engine
