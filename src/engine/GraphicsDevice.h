#pragma once
// The drawing device: the renderer behind the window (or an off-screen surface when headless),
// textures, and the few primitives every drawing component builds on. The only user of SDL's renderer.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Texture.h"

namespace engine::soft {
struct Draw;
struct IntRect;
}  // namespace engine::soft

namespace engine {

class DrawRecord;

/// A corner of a drawn triangle: position in output pixels (origin top left, y down), colour, and
/// texture coordinate 0..1.
struct Vertex {
    Vec2 position;
    Color color;
    Vec2 uv;
};

/// One per app; `Current()` reaches it. Main thread only.
class GraphicsDevice {
public:
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    /// A software renderer drawing into an off-screen surface of `width` × `height` pixels. Needs no
    /// display: the same pixels as a software window of that size. Its frames are kept as a draw list and
    /// drawn when read or presented, leaving out what a later opaque rectangle hides
    /// (DrawRecord::FindHidden).
    static std::unique_ptr<GraphicsDevice> CreateHeadless(int width, int height);
    /// A renderer for an SDL window (`window` is an SDL_Window*). Tries an accelerated renderer, then
    /// falls back to software. Presents wait for vsync when `vsync`, from EndStartup on.
    static std::unique_ptr<GraphicsDevice> CreateForWindow(void* window, bool vsync);
    /// The first screens of the run have been shown. Until then a window's frames are presented as soon
    /// as they are drawn (no vsync wait) and drawn straight to the output, without the kept frame: they
    /// are few, each differs whole from the one before, so the kept frame would only be an extra copy.
    /// From here on vsync (when asked for) and the kept frame apply.
    void EndStartup();
    /// The live device, or nullptr (tests of non-drawing code).
    static GraphicsDevice* Current();

    bool headless() const { return _surface != nullptr; }
    /// Output size in pixels (the renderer's output size, so high-DPI screens draw at full resolution).
    int width() const { return _width; }
    int height() const { return _height; }
    /// Re-reads the output size after a resize; returns true when it changed.
    bool RefreshOutputSize();
    const std::string& rendererName() const { return _rendererName; }

    // Textures -----------------------------------------------------------------------------------
    /// Loads a PNG (cached by path while the texture is held). `pictureScale` is the picture pixels one
    /// stored pixel stands for: art prepared at half the size it was drawn at loads with 2 and keeps its
    /// drawn size (Texture::width). Returns nullptr and logs when the file cannot be read.
    std::shared_ptr<Texture> LoadTexture(const std::string& path, float pictureScale = 1);
    /// Starts decoding the PNG at `path` on a thread of its own; the next LoadTexture of that path takes
    /// the decoded pixels instead of reading the file. For the first screen's large pictures, decoded
    /// while the window and its renderer are made. Needs no device; main thread only.
    static void DecodeAhead(const std::string& path);
    /// The same for several pictures, shared among a few threads (at most half the processors, up to 4).
    static void DecodeAhead(const std::vector<std::string>& paths);
    /// A texture from RGBA bytes (row-major, top row first).
    std::shared_ptr<Texture> CreateTexture(int width, int height, const uint8_t* rgba, std::string name = {});
    /// The texture with a material's saturation and brightness baked in (cached); the texture itself
    /// when the material changes no pixels.
    std::shared_ptr<Texture> Variant(const std::shared_ptr<Texture>& texture, const Material& material);
    /// The texture's stored pixels as RGBA (row-major, top row first), read back from the renderer, which
    /// keeps the only copy; empty (logged) when they cannot be read. Not for every frame.
    std::vector<uint8_t> ReadTexturePixels(const Texture& texture);
    /// A 1 × 1 white texture, for flat-coloured shapes.
    const std::shared_ptr<Texture>& whiteTexture() const { return _white; }

    // Drawing ------------------------------------------------------------------------------------
    /// Fills the output with `color`. Done when the next drawing needs it, and not at all when that
    /// drawing is an opaque picture covering the whole output.
    void Clear(Color color);
    /// Draws indexed triangles; `texture` may be nullptr for flat colour.
    void DrawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount, BlendMode blend = BlendMode::Alpha);
    /// Draws a textured quad; corners in order top left, top right, bottom right, bottom left (pixels),
    /// `uv` the texture region 0..1 with y down.
    void DrawQuad(const Texture* texture, const Vec2 corners[4], Rect uv, Color color,
                  BlendMode blend = BlendMode::Alpha);
    /// Restricts drawing to a pixel rectangle (top-left origin); nested clips intersect.
    void PushClip(Rect pixels);
    void PopClip();

    /// The pixels drawn so far this frame, RGBA, top row first.
    std::vector<uint8_t> ReadPixels() const;
    /// Writes the pixels drawn so far this frame as a PNG. Returns false (logged) on failure.
    bool SavePng(const std::string& path, bool greyscale = false) const;
    /// Shows the frame. Returns false when it was not shown because it would look like the frame on
    /// screen (see SetSkipUnchangedFrames); the output then keeps the last frame shown.
    bool Present();

    // Unchanged frames ---------------------------------------------------------------------------
    /// When on, a frame's drawing is kept until Present (or ReadPixels) and drawn only when it differs
    /// from the frame last shown: a still window costs no drawing and no presenting. For windows, whose
    /// contents stay on screen between presents; off by default. Kept frames are drawn without what a
    /// later opaque rectangle hides, as headless frames are.
    void SetSkipUnchangedFrames(bool skip);
    /// A GPU renderer then also keeps the frame shown in a picture of the output's size: a frame that
    /// differs from it in a few places (at most half of the output; see DrawRecord::Damage) is drawn by
    /// redrawing only those places in it, any other frame whole into it; then it is copied to the output.
    bool skipsUnchangedFrames() const { return _skipUnchanged; }
    /// How far (output pixels) a corner may stand from where the frame on screen shows it, for the frame
    /// to count as unchanged: slow decoration then shows a new frame each time it has moved that far
    /// instead of at every frame. 0 (the default): only an identical frame is unchanged.
    void SetMotionTolerance(float pixels) { _motionTolerance = std::max(0.f, pixels); }
    /// The next Present shows its frame whatever it draws: the output's contents were lost (exposed,
    /// restored, device reset).
    void Invalidate() {
        _mustShow = true;
        _cacheValid = false;
    }

    /// DrawTriangles and DrawQuad calls since the last Present (diagnostics and benchmarks), hidden ones
    /// included.
    int drawCalls() const { return _drawCalls; }

private:
    GraphicsDevice() = default;
    void Init();
    void ApplyClip();
    /// Draws one quad of a triangle list as a rectangle copy when it is an axis-aligned, evenly coloured
    /// rectangle; returns false when it is not (the caller draws it as triangles).
    bool CopyQuad(const Texture* texture, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d,
                  BlendMode blend);
    /// The texture, or a reduced copy of it, fit to draw `texels` source pixels over `pixels` output pixels;
    /// `factor` receives the reduction (1, 2, 4, ...).
    const Texture* LevelFor(const Texture* texture, float texels, float pixels, int& factor);
    void FlushTriangles(const Texture* texture, BlendMode blend);
    /// Draws with the engine's own blitter straight into the headless surface; false when it cannot (not
    /// headless, or drawing into a texture), and the caller draws through SDL.
    bool SoftDraw(const Texture& level, const soft::Draw& draw);
    /// Copies the texels `from` of `level` upright and unscaled to (x, y) of the headless surface, straight
    /// when `opaque`, else by their alpha; false when it cannot (as SoftDraw).
    bool SoftCopy(const Texture& level, soft::IntRect from, int x, int y, bool opaque);
    /// The current clip in whole pixels, as SDL is given it (the whole output when there is none).
    soft::IntRect ClipPixels() const;
    /// A copy of the part of `level` that `draw` shows (upright), made at the drawn `width` × `height`,
    /// tinted and mirrored as drawn, so that SDL copies it straight. Made for a draw repeated exactly the
    /// frame after (a steady picture, not one that animates); nullptr until then.
    const Texture* Prepared(const Texture& level, const soft::Draw& draw, int width, int height);
    /// Forgets prepared copies not drawn for a while.
    void SweepPrepared();
    /// An upright rectangle in one colour (`argb` × `tint`), for pictures that are all one colour.
    void FillRect(Rect dst, uint32_t argb, Color tint, BlendMode blend);
    /// Carries out a Clear that is still pending.
    void ApplyPendingClear() const;
    std::shared_ptr<Texture> CreateFromArgb(int width, int height, const void* argb, int pitch,
                                            std::string name, float pictureScale);

    void* _renderer = nullptr;  // SDL_Renderer*
    void* _surface = nullptr;   // SDL_Surface* when headless
    int _width = 0, _height = 0;
    std::string _rendererName;
    std::shared_ptr<Texture> _white;
    // Large pictures (backgrounds) stay loaded while something holds them, so they go with their screen;
    // small ones stay for good, so effects made and dropped again and again never decode twice.
    std::map<std::string, std::weak_ptr<Texture>> _fileCache;
    std::vector<std::shared_ptr<Texture>> _keptFiles;
    struct VariantKey {
        uint64_t texture;  // serial: a recycled address must not find another texture's variant
        float saturation, brightness;
        bool operator<(const VariantKey& o) const {
            if (texture != o.texture) return texture < o.texture;
            if (saturation != o.saturation) return saturation < o.saturation;
            return brightness < o.brightness;
        }
    };
    struct VariantEntry {
        std::weak_ptr<Texture> source;  // the variant goes when its source does
        std::shared_ptr<Texture> variant;
    };
    std::map<VariantKey, VariantEntry> _variants;
    // Prepared copies (see Prepared), by what they show: texture serial, texel bounds, mirroring, drawn size,
    // tint and filter. An entry without a texture is a draw seen once, waiting for its repeat.
    using PreparedKey = std::tuple<uint64_t, int, int, int, int, bool, bool, int, int, uint32_t, bool>;
    struct PreparedEntry {
        std::shared_ptr<Texture> texture;
        uint64_t lastFrame = 0;
    };
    std::map<PreparedKey, PreparedEntry> _prepared;
    size_t _preparedBytes = 0;
    uint64_t _frame = 0;
    std::vector<Rect> _clips;
    mutable std::optional<Color> _pendingClear;
    // Textures whose pixels are all one colour (ARGB), by serial: drawn as filled rectangles, the software
    // renderer's fast path, instead of stretched copies (a dimming mask over the whole screen).
    std::map<uint64_t, uint32_t> _uniform;
    std::vector<char> _scratch;        // vertex conversion buffer
    std::vector<int> _pendingIndices;  // triangles of the current call not drawn as rectangle copies
    int _drawCalls = 0;
    // Kept frames (skipping unchanged frames, and headless): this frame's drawing as recorded, and the
    // frame on screen.
    std::unique_ptr<DrawRecord> _record, _shown;
    bool _skipUnchanged = false;
    size_t _recordDrawn = 0;  // commands of _record already drawn (ReadPixels draws what is recorded)
    bool _replaying = false;  // drawing calls go to the renderer, not to the record
    bool _mustShow = true;
    float _motionTolerance = 0;
    void* _frameCache = nullptr;  // SDL_Texture* render target: the frame on screen, when _cacheValid
    bool _startup = true;         // see EndStartup
    bool _vsync = false;          // presents wait for vsync after start-up
    bool _cacheValid = false;
    std::optional<Rect> _damageClip;  // while redrawing part of the frame cache: drawing stays inside it
    std::vector<Rect> _damage;
    /// Draws the recorded commands not drawn yet.
    void DrawRecorded();
    // Headless: the output after the first _baseCommands commands of the frame shown, for a frame that
    // begins with the same drawings (the background, the board and its cells) to start from.
    std::vector<uint32_t> _base;
    size_t _baseCommands = 0;
    /// Starts a headless frame from the base where it can, keeps a new base where it is worth it, and
    /// returns how many of the recorded commands that drew.
    size_t DrawBase();
    /// Draws the recorded frame into the frame cache (only where it differs from the one shown, when
    /// the cache holds that) and copies the cache to the output. Returns false, drawing nothing, on the
    /// software renderer or when no cache can be made: the frame is then drawn straight to the output.
    bool DrawThroughCache();
    void DropFrameCache();
    bool recording() const { return _record && !_replaying; }
};

}  // namespace engine
