#pragma once
// Fonts for UI text: found through fontconfig (one with the Chinese glyphs by default), opened once per
// pixel size and shared by every text.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A font file. Fonts are owned by the font registry and live until `CloseAll`; texts hold plain pointers.
/// Faces are opened lazily, one per pixel size, on the main thread (SDL_ttf is initialised on first use).
class Font {
public:
    /// A line of text as coverage: `alpha` has width × height bytes, top row first.
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;
    };

    /// The default UI font: asks fontconfig for a font covering "zh-cn", preferring WenQuanYi Micro Hei,
    /// then any font with the Chinese glyphs, then (logged as an error) any font at all. Looked up once;
    /// never null, but `valid()` is false when no font was found.
    static Font* Default();
    /// Replaces the default font (a bundled font file on platforms without fontconfig).
    static void SetDefault(Font* font);
    /// The font in `path` (face `faceIndex` of a collection), registered once per path and face.
    static Font* FromFile(const std::string& path, int faceIndex = 0);
    /// Closes every face and forgets every font (shutdown; no text may draw afterwards).
    static void CloseAll();

    /// Whether the file could be opened.
    bool valid();
    const std::string& path() const { return _path; }
    const std::string& family() const { return _family; }

    /// Whether every code point of `utf8` has a glyph in this font (line breaks and tabs excepted).
    bool HasGlyphs(std::string_view utf8);
    /// Distance between baselines of consecutive lines, in pixels.
    int LineSkip(int pixelSize);
    /// Height of one rendered line, in pixels.
    int LineHeight(int pixelSize);
    /// Width of `utf8` on one line, in pixels (kerning included).
    int MeasureWidth(int pixelSize, std::string_view utf8);
    /// Renders one line (no line breaks); empty when the text is empty or the font is unusable.
    Bitmap RenderLine(int pixelSize, std::string_view utf8);

    /// The code points of a UTF-8 string; malformed bytes become U+FFFD.
    static std::u32string CodePoints(std::string_view utf8);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    Font(std::string path, int faceIndex, std::string family);
    void* Face(int pixelSize);  // TTF_Font*, or nullptr (logged once)

    std::string _path;
    int _faceIndex = 0;
    std::string _family;
    void* _face = nullptr;  // TTF_Font*, at _faceSize pixels
    int _faceSize = 0;
    bool _failed = false;
};

}  // namespace engine
