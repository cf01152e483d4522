/*
 * Lays out a string into lines, rasterises them into one white texture and draws that as a tinted
 * quad. Draw gathers what shapes the picture into a key and calls RenderPicture only when the key
 * differs from the last one, so moving or recolouring the text reuses the texture. Layout works in
 * whole pixels at the canvas scale, and results are divided by that scale to return to canvas
 * units. PreferredSize, FitFontSize and RenderPicture share LayoutLines and BlockHeight, so
 * measuring and drawing agree on the line breaks.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/GraphicsDevice.h"
#include "engine/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {

// Chinese, Japanese and Korean characters, full-width forms and CJK punctuation: a line may break before
// and after any of them.
bool IsWide(char32_t c) {
    // The first range also covers kana and the common CJK punctuation, the second Hangul
    // syllables, and the last the supplementary ideographs.
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3ffff);
}

// Closing punctuation never starts a line; opening punctuation never ends one.
bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kClosing = U"，。！？、；：）》」』】〉”’…·,.!?;:)]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}
bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kOpening = U"（《「『【〈“‘([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Writes one to four bytes depending on the size of the code point, six bits in each continuation
// byte. U+4E2D takes three: E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Pieces of a paragraph between which a line may break; spaces stay at the end of the piece before them.
std::vector<std::u32string> BreakPieces(const std::u32string& paragraph) {
    std::vector<std::u32string> pieces;
    std::u32string current;
    for (size_t i = 0; i < paragraph.size(); ++i) {
        char32_t c = paragraph[i];
        if (!current.empty()) {
            char32_t prev = current.back();
            bool prevSpace = prev == U' ' || prev == U'\t';
            bool isSpace = c == U' ' || c == U'\t';
            // Spaces break only after the whole run, wide characters on either side. "ab cd" gives
            // "ab " and "cd"; "中文。" gives "中" and "文。", because the full stop may not start a
            // line. Joined again, the pieces equal the paragraph.
            bool opportunity = (prevSpace && !isSpace) || (!isSpace && (IsWide(c) || IsWide(prev)));
            if (opportunity && !NoBreakBefore(c) && !NoBreakAfter(prev)) {
                pieces.push_back(std::move(current));
                current.clear();
            }
        }
        current.push_back(c);
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::string ToUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

// The lines of `text` at `pixelSize`: paragraphs split at '\n', each wrapped greedily to `wrapWidth`
// pixels (0: no wrapping). A piece wider than a whole line is cut between characters.
std::vector<std::string> LayoutLines(Font& font, int pixelSize, const std::string& text, int wrapWidth) {
    std::vector<std::string> lines;
    std::u32string all = Font::CodePoints(text);
    size_t start = 0;
    // The test includes the end of the text, so "a\n" yields a second, empty line and an empty
    // string yields one line.
    while (start <= all.size()) {
        size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        std::u32string paragraph = all.substr(start, end - start);
        // Removes the carriage return of a Windows line ending, which would otherwise be laid out
        // as a character.
        if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.pop_back();
        start = end + 1;
        if (wrapWidth <= 0) {
            lines.push_back(ToUtf8(paragraph));
            continue;
        }
        auto fits = [&](const std::string& s) {
            // Trailing spaces are not measured, so a word that just fits is not pushed down by the
            // space after it.
            return font.MeasureWidth(pixelSize, TrimRight(s)) <= wrapWidth;
        };
        std::string line;
        for (const std::u32string& piece : BreakPieces(paragraph)) {
            std::string utf8 = ToUtf8(piece);
            if (fits(line + utf8)) {
                line += utf8;
                continue;
            }
            // The check avoids a blank line when the first piece of a paragraph is itself too
            // wide.
            if (!line.empty()) lines.push_back(TrimRight(std::move(line)));
            line.clear();
            if (fits(utf8)) {
                line = utf8;
                continue;
            }
            for (char32_t c : piece) {  // too long for any line: cut between characters
                std::string next = line;
                AppendUtf8(next, c);
                // A line takes at least one character even if that is wider than the limit, so a
                // very narrow width still makes progress. The remainder stays in line, and the
                // next piece may join it.
                if (!line.empty() && !fits(next)) {
                    lines.push_back(TrimRight(std::move(line)));
                    line.clear();
                    AppendUtf8(line, c);
                } else {
                    line = std::move(next);
                }
            }
        }
        // Flushes the last line; for an empty paragraph this is the blank line it stands for.
        lines.push_back(TrimRight(std::move(line)));
    }
    return lines;
}

// The last line counts with its full height and the others with the spacing between line tops: a
// skip of 30, a height of 24 and three lines give 2 × 30 + 24 = 84.
int BlockHeight(Font& font, int pixelSize, float lineSpacing, int lineCount) {
    if (lineCount <= 0) return 0;
    int skip = int(std::lround(font.LineSkip(pixelSize) * lineSpacing));
    return skip * (lineCount - 1) + font.LineHeight(pixelSize);
}

}  // namespace

Text::Text() {
    color = Color::Hex(0x323232);
}
Text::~Text() = default;

Vec2 Text::PreferredSize() const {
    return PreferredSize(0);
}

Vec2 Text::PreferredSize(float wrapWidth) const {
    Font* f = font ? font : Font::Default();
    if (!f || !f->valid() || text.empty()) return {};
    Canvas* c = canvas();
    float scale = c ? c->scaleFactor() : 1;
    // Measuring at the real pixel size matches what Draw renders: size 20 at scale 1.5 is measured
    // at 30 pixels.
    int px = std::max(1, int(std::lround(fontSize * scale)));
    // A positive width becomes at least one pixel, since 0 would switch wrapping off.
    int wrap = wrapWidth > 0 ? std::max(1, int(std::lround(wrapWidth * scale))) : 0;
    std::vector<std::string> lines = LayoutLines(*f, px, text, wrap);
    int width = 0;
    for (auto& line : lines) width = std::max(width, f->MeasureWidth(px, line));
    return {width / scale, BlockHeight(*f, px, lineSpacing, int(lines.size())) / scale};
}

// Binary search over whole font sizes, relying on larger text needing more room. wrapWidth and
// limit are in pixels, while the sizes tried are unscaled.
int Text::FitFontSize(Font& f, float scale, int wrapWidth, Vec2 limit) const {
    int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
    auto fits = [&](int size) {
        int px = std::max(1, int(std::lround(size * scale)));
        std::vector<std::string> lines = LayoutLines(f, px, text, wrapWidth);
        if (BlockHeight(f, px, lineSpacing, int(lines.size())) > limit.y) return false;
        // Wrapped lines were already cut to the width, so only unwrapped ones are measured.
        if (wrapWidth <= 0)
            for (auto& line : lines)
                if (f.MeasureWidth(px, line) > limit.x) return false;
        return true;
    };
    // The minimum is returned even when it does not fit, so the text may still overflow.
    if (!fits(lo)) return lo;
    while (lo < hi) {  // the largest size that fits
        // Rounding up is what ends the loop: with lo 10 and hi 11, rounding down would try 10 for
        // ever.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void Text::RenderPicture(GraphicsDevice& device, const Key& key) {
    ++_renderCount;
    // The old picture goes first, so when there is nothing to render, nothing stale is drawn. Draw
    // stores the key either way and does not try again until an input changes.
    _picture.reset();
    _pictureWidth = _pictureHeight = 0;
    Font& f = *key.font;
    std::vector<std::string> lines = LayoutLines(f, key.pixelSize, key.text, key.wrapWidth);
    int lineHeight = f.LineHeight(key.pixelSize);
    int skip = int(std::lround(f.LineSkip(key.pixelSize) * key.lineSpacing));
    // Negative means no limit. Otherwise only lines that fit whole are kept: with a skip of 24, a
    // line height of 20 and a limit of 70, the third ends at 68 and stays, the fourth at 92 is
    // dropped.
    if (key.maxHeight >= 0) {
        size_t keep = 0;
        while (keep < lines.size() && skip * int(keep) + lineHeight <= key.maxHeight) ++keep;
        lines.resize(keep);
    }
    std::vector<Font::Bitmap> bitmaps;
    int width = 0;
    for (auto& line : lines) {
        bitmaps.push_back(f.RenderLine(key.pixelSize, line));
        width = std::max(width, bitmaps.back().width);
    }
    int height = BlockHeight(f, key.pixelSize, key.lineSpacing, int(lines.size()));
    if (width <= 0 || height <= 0) return;

    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    // Colour is white even where alpha is 0, so the tint alone decides the colour and texture
    // filtering brings no dark fringe to the glyph edges.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (size_t n = 0; n < bitmaps.size(); ++n) {
        const Font::Bitmap& b = bitmaps[n];
        // The width is that of the widest bitmap, so x0 is never negative: a line of 60 in 100
        // starts at 0, 20 or 40.
        int x0 = (width - b.width) * key.align / 2;  // align 0 left, 1 centre, 2 right
        int y0 = skip * int(n);
        for (int y = 0; y < b.height; ++y) {
            int ty = y0 + y;
            // A bitmap can reach past the block, whose height comes from the font metrics and
            // spacing; those rows are skipped to stay inside the buffer.
            if (ty < 0 || ty >= height) continue;
            for (int x = 0; x < b.width; ++x) {
                uint8_t a = b.alpha[size_t(y) * size_t(b.width) + size_t(x)];
                uint8_t& dst = rgba[(size_t(ty) * size_t(width) + size_t(x0 + x)) * 4 + 3];
                dst = std::max(dst, a);  // lines with tight spacing overlap
            }
        }
    }
    _picture = device.CreateTexture(width, height, rgba.data(), "text");
    if (_picture) {
        _pictureWidth = width;
        _pictureHeight = height;
    }
}

void Text::Draw(const UiDrawArgs& args) {
    if (text.empty()) return;
    Color c = DrawColor(args.alpha);
    if (c.a <= 0) return;
    Font* f = font ? font : Font::Default();
    if (!f || !f->valid()) return;
    float scale = args.canvasScale > 0 ? args.canvasScale : 1;
    const Rect& r = args.rect;
    int wrap =
        horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(1, int(std::lround(r.w * scale))) : 0;
    // A flat rectangle gives 0, which keeps no lines, whereas -1 turns the limit off.
    int maxHeight =
        verticalOverflow == VerticalWrapMode::Truncate ? std::max(0, int(std::lround(r.h * scale))) : -1;
    // The fit is worked out before the key is compared, so only its resulting pixel size decides
    // whether to render again.
    int size = resizeTextForBestFit ? FitFontSize(*f, scale, wrap, {r.w * scale, r.h * scale}) : fontSize;
    _fontSizeUsed = size;
    // The alignment counts row by row in threes: 5 is column 2, row 1, which is right-aligned in
    // the middle.
    int column = int(alignment) % 3, row = int(alignment) / 3;

    Key key{&args.device, f,         text,   std::max(1, int(std::lround(size * scale))),
            wrap,         maxHeight, column, lineSpacing};
    if (!(key == _key)) {
        RenderPicture(args.device, key);
        _key = std::move(key);
    }
    if (!_picture) return;

    float w = _pictureWidth / scale, h = _pictureHeight / scale;
    float x = r.x + (r.w - w) * float(column) * 0.5f;
    // Here y grows upwards, so row 0 is the top. In a height of 100, a picture of 40 sits at 60,
    // 30 or 0; one larger than the rectangle overhangs it, on both sides when centred.
    float y = row == 0 ? r.y + r.h - h : row == 1 ? r.y + (r.h - h) * 0.5f : r.y;
    const Affine2& m = args.toPixels;
    Vec2 corners[4] = {m.Apply({x, y + h}), m.Apply({x + w, y + h}), m.Apply({x + w, y}), m.Apply({x, y})};
    // Unrotated and unscaled: put the picture on whole pixels, one texel per pixel.
    bool pixelAligned = std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f &&
                        std::abs(m.a - scale) < 1e-3f * scale && std::abs(m.d + scale) < 1e-3f * scale;
    // The expected vertical scale is negative because pixel rows run downwards. Only the top-left
    // corner is rounded and the others follow from the texture size; rounding each alone could
    // stretch the picture by a pixel and blur it.
    if (pixelAligned) {
        Vec2 tl{std::round(corners[0].x), std::round(corners[0].y)};
        float pw = float(_pictureWidth), ph = float(_pictureHeight);
        corners[0] = tl;
        corners[1] = {tl.x + pw, tl.y};
        corners[2] = {tl.x + pw, tl.y + ph};
        corners[3] = {tl.x, tl.y + ph};
    }
    args.DrawQuad(_picture.get(), corners, {0, 0, 1, 1}, c);
}

}  // namespace engine
