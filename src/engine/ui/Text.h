#pragma once
// A UTF-8 text in a UI element's rectangle, rendered with SDL_ttf at the output pixel size.

#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Font;
class Texture;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class HorizontalWrapMode {
    Wrap,      ///< lines break to fit the rectangle's width (at spaces, and between Chinese characters)
    Overflow,  ///< lines break only at '\n' and may run past the rectangle
};

enum class VerticalWrapMode {
    Truncate,  ///< lines that do not fit the rectangle's height in full are dropped
    Overflow,  ///< every line is drawn, past the rectangle if need be
};

/// Text drawn in the element's rectangle. The font's pixel size is `fontSize` × the canvas scale, so the
/// text stays crisp at any resolution; the element's own scale stretches the rendered picture (a pulse
/// animation does not re-render). The rendered picture is cached and re-rendered only when the string, the
/// pixel size, the wrap width, the available height or the line layout settings change. The colour tints
/// it (vertex colour).
class Text : public Graphic {
public:
    Text();
    ~Text() override;

    std::string text;
    /// Font size in canvas units (the em size).
    int fontSize = 14;
    /// nullptr: Font::Default().
    Font* font = nullptr;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    /// Multiplies the font's distance between lines.
    float lineSpacing = 1;
    /// Picks the largest size in resizeTextMinSize..resizeTextMaxSize at which the text fits the
    /// rectangle (wrapped as horizontalOverflow says), instead of `fontSize`.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    /// Size of the whole text on one line per '\n' at `fontSize`, in canvas units (at the current canvas
    /// scale; zero without a usable font).
    Vec2 PreferredSize() const;
    /// The same with the lines wrapped to `wrapWidth` canvas units, as HorizontalWrapMode::Wrap draws them
    /// in a rectangle that wide.
    Vec2 PreferredSize(float wrapWidth) const;
    /// The font size of the last draw: `fontSize`, or the size best fit chose.
    int fontSizeUsed() const { return _fontSizeUsed; }
    /// How often the picture has been rendered (diagnostics: it should not grow while nothing changes).
    int renderCount() const { return _renderCount; }

    void Draw(const UiDrawArgs& args) override;

private:
    struct Key {
        const void* device = nullptr;
        Font* font = nullptr;
        std::string text;
        int pixelSize = 0, wrapWidth = 0, maxHeight = 0, align = 0;
        float lineSpacing = 1;
        bool operator==(const Key&) const = default;
    };
    void RenderPicture(GraphicsDevice& device, const Key& key);
    int FitFontSize(Font& font, float scale, int wrapWidth, Vec2 limitPixels) const;

    Key _key;
    std::shared_ptr<Texture> _picture;
    int _pictureWidth = 0, _pictureHeight = 0;
    int _renderCount = 0;
    int _fontSizeUsed = 0;
};

}  // namespace engine
