/*
 * Draws textured, tinted triangles through an SDL renderer, onto a window or onto a surface in
 * memory, and makes the textures for it. A drawing call is either recorded in a DrawRecord or
 * carried out at once; a recorded frame is later replayed through the same methods, when its
 * pixels are read or it is presented. Quads that are plain rectangles go through CopyQuad, which
 * picks a fill, a software blit or an SDL copy, and the rest is drawn as triangles. A clear is
 * held back until something must be drawn over it, so code that writes pixels has to apply it or
 * drop it first. Present compares the new record with the one on screen, draws what is needed and
 * swaps the two.
 */
#include "engine/GraphicsDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include "engine/DrawRecord.h"
#include "engine/Log.h"
#include "engine/SoftwareBlit.h"
#include "engine/net/EncodedTexture.h"

namespace engine {

namespace {
// Set by Init and taken back by the destructor of the same device; nullptr in between.
GraphicsDevice* g_device = nullptr;

SDL_Renderer* R(void* p) {
    return static_cast<SDL_Renderer*>(p);
}

// The surface in ARGB8888: itself when it already is, else a converted copy (the original is freed);
// nullptr when the conversion fails.
SDL_Surface* ToArgb(SDL_Surface* loaded) {
    if (loaded->format->format == SDL_PIXELFORMAT_ARGB8888) return loaded;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    // The source is freed whether or not the conversion worked, so the caller may go on using only
    // the returned surface.
    SDL_FreeSurface(loaded);
    return argb;
}

// A picture being decoded ahead (see GraphicsDevice::DecodeAhead); one never taken is freed at exit.
struct Decoding {
    std::future<SDL_Surface*> surface;
    // Waits for the decoding thread if it is not done yet. The surface then belongs to the caller,
    // and since get() empties the future, a second Take gives nullptr.
    SDL_Surface* Take() { return surface.valid() ? surface.get() : nullptr; }
    ~Decoding() {
        if (SDL_Surface* s = Take()) SDL_FreeSurface(s);
    }
};

// The worker threads never touch this map; they deliver through promises. It therefore needs no
// lock as long as DecodeAhead and LoadTexture are called on one thread.
std::map<std::string, Decoding>& DecodedAhead() {
    static std::map<std::string, Decoding> pictures;
    return pictures;
}

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Additive:
            return SDL_BLENDMODE_ADD;
        // SDL's MOD multiplies the colours and ignores the source alpha, which is why FillRect
        // does not skip a multiply whose alpha is 0.
        case BlendMode::Multiply:
            return SDL_BLENDMODE_MOD;
        case BlendMode::Alpha:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

// Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
Uint8 ToByte(float v) {
    return Uint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}
}  // namespace

Sprite Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    Sprite s;
    if (texture) {
        s.rect = {0, 0, float(texture->width()), float(texture->height())};
        s.name = texture->name();
    }
    // Moved last, because the size and the name above are read through this pointer. Without a
    // texture the sprite keeps its default rectangle and name.
    s.texture = std::move(texture);
    s.pixelsPerUnit = pixelsPerUnit;
    return s;
}

// The native texture must go before the renderer that made it, so ~GraphicsDevice empties its own
// holders of textures first.
Texture::~Texture() {
    if (_native) SDL_DestroyTexture(static_cast<SDL_Texture*>(_native));
}

GraphicsDevice* GraphicsDevice::Current() {
    return g_device;
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateHeadless(int width, int height) {
    auto d = std::unique_ptr<GraphicsDevice>(new GraphicsDevice());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        log::Error("headless surface: {0}", SDL_GetError());
        return nullptr;
    }
    // Set before Init runs: CreateFromArgb looks at _surface to choose the kind of texture, and
    // Init already creates the white one.
    d->_surface = surface;
    d->_renderer = SDL_CreateSoftwareRenderer(surface);
    if (!d->_renderer) {
        log::Error("software renderer: {0}", SDL_GetError());
        SDL_FreeSurface(surface);
        // Cleared because the destructor of `d` runs on return and would free the surface a second
        // time.
        d->_surface = nullptr;
        return nullptr;
    }
    d->Init();
    // Frames are kept as draw lists until they are read or presented, so that what popups hide is not drawn.
    d->_record = std::make_unique<DrawRecord>();
    d->_shown = std::make_unique<DrawRecord>();
    return d;
}

// Leaves the device without a draw list, so drawing goes straight to the renderer until
// SetSkipUnchangedFrames turns recording on. An accelerated renderer is tried first, then SDL's
// software one.
std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateForWindow(void* window, bool vsync) {
    auto d = std::unique_ptr<GraphicsDevice>(new GraphicsDevice());
    auto* w = static_cast<SDL_Window*>(window);
    // Vsync comes on at EndStartup: the first frames are shown as soon as they are drawn.
    d->_renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!d->_renderer) d->_renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!d->_renderer) {
        log::Error("renderer: {0}", SDL_GetError());
        return nullptr;
    }
    d->_vsync = vsync;
    d->Init();
    return d;
}

// Works once; later calls return at the first line. Besides turning on vsync it lets
// DrawThroughCache begin its work, which that method refuses during startup. A renderer without
// vsync only causes a warning.
void GraphicsDevice::EndStartup() {
    if (!_startup) return;
    _startup = false;
    if (_vsync && SDL_RenderSetVSync(R(_renderer), 1) != 0) log::Warn("vsync: {0}", SDL_GetError());
}

// Needs _renderer to be set. The output size is read here for the first time, and the white
// texture comes last because creating it uses the renderer.
void GraphicsDevice::Init() {
    assert(!g_device && "only one GraphicsDevice at a time");
    g_device = this;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(R(_renderer), &info);
    _rendererName = info.name ? info.name : "?";
    SDL_SetRenderDrawBlendMode(R(_renderer), SDL_BLENDMODE_BLEND);
    RefreshOutputSize();
    // A single white texel stands in for a missing texture in DrawTriangles. As it has only one
    // colour, its upright quads end as plain fills.
    const uint8_t white[4] = {255, 255, 255, 255};
    _white = CreateTexture(1, 1, white, "white");
}

// Everything that can hold a texture is emptied before the renderer is destroyed, and the surface
// goes after the renderer that draws into it.
GraphicsDevice::~GraphicsDevice() {
    DropFrameCache();
    _record.reset();
    _shown.reset();
    _variants.clear();
    _prepared.clear();
    _keptFiles.clear();
    _fileCache.clear();
    _white.reset();
    if (_renderer) SDL_DestroyRenderer(R(_renderer));
    if (_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(_surface));
    // A device whose creation failed before Init never registered itself, and must not unregister
    // another one.
    if (g_device == this) g_device = nullptr;
}

// Returns whether the size changed. After a change the same draw list no longer gives the same
// screen, so the next Present may not skip its frame, and the cache texture of the old size is
// dropped.
bool GraphicsDevice::RefreshOutputSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(R(_renderer), &w, &h);
    bool changed = w != _width || h != _height;
    _width = w;
    _height = h;
    if (changed) {
        _mustShow = true;
        DropFrameCache();
    }
    return changed;
}

// Textures ---------------------------------------------------------------------------------------

std::shared_ptr<Texture> GraphicsDevice::CreateTexture(int width, int height, const uint8_t* rgba,
                                                       std::string name) {
    // The caller passes bytes in the order red, green, blue, alpha, which SDL calls ABGR8888 on a
    // little-endian machine. They are repacked into words with alpha in the top byte, the layout
    // the scans in CreateFromArgb rely on.
    std::vector<uint8_t> argb(size_t(width) * size_t(height) * 4);
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ABGR8888, rgba, width * 4, SDL_PIXELFORMAT_ARGB8888,
                      argb.data(), width * 4);
    return CreateFromArgb(width, height, argb.data(), width * 4, std::move(name), 1);
}

// Uploads the pixels and scans them once for the facts that later choose the cheapest way to draw:
// whether every texel is opaque, whether all have one colour, and which single texels are opaque.
// `argb` is read only during the call; `pitch` is in bytes and the rows are read as 32-bit words.
std::shared_ptr<Texture> GraphicsDevice::CreateFromArgb(int width, int height, const void* argb, int pitch,
                                                        std::string name, float pictureScale) {
    // ARGB8888 is the headless surface's own format, so the software renderer blits without converting.
    // On the software renderer a streaming texture is the same surface as a static one, and lends its pixels
    // to the engine's own blitter.
    const bool soft = _surface != nullptr;
    SDL_Texture* native =
        SDL_CreateTexture(R(_renderer), SDL_PIXELFORMAT_ARGB8888,
                          soft ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width, height);
    if (!native) {
        log::Error("texture {0} ({1}x{2}): {3}", name, width, height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(native, nullptr, argb, pitch);
    void* softPixels = nullptr;
    int softPitch = 0;
    // Locked only to learn where the pixels lie. The address stays in use after the unlock, which
    // works because the software renderer keeps the texture as a surface in memory.
    if (soft && SDL_LockTexture(native, nullptr, &softPixels, &softPitch) == 0) SDL_UnlockTexture(native);
    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    // Serials start at 1 and are not used twice, so a table keyed by serial cannot take a new
    // texture for one already freed.
    static uint64_t serials = 0;
    auto t = std::shared_ptr<Texture>(new Texture());
    t->_native = native;
    t->_texelWidth = width;
    t->_texelHeight = height;
    // The size a picture is laid out with may differ from its texels: 100 texels at a scale of 1.5
    // count as 150. A tiny picture still keeps a size of 1.
    t->_width = std::max(1, int(std::lround(float(width) * pictureScale)));
    t->_height = std::max(1, int(std::lround(float(height) * pictureScale)));
    t->_name = std::move(name);
    t->_serial = ++serials;
    if (softPixels && softPitch % 4 == 0) {
        t->_softPixels = static_cast<const uint32_t*>(softPixels);
        // From here on the pitch counts 32-bit words, hence the test that it divides by 4.
        t->_softPitch = softPitch / 4;
    }
    t->_opaque = true;
    bool uniform = true;
    // An empty picture has no first texel to read.
    const uint32_t first = width > 0 && height > 0 ? *static_cast<const uint32_t*>(argb) : 0;
    // The rows are scanned until both facts are disproved; a picture that is opaque or of one
    // colour is read to its end.
    for (int y = 0; y < height && (t->_opaque || uniform); ++y) {
        const auto* row = static_cast<const uint32_t*>(
            static_cast<const void*>(static_cast<const uint8_t*>(argb) + size_t(y) * size_t(pitch)));
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xFF) t->_opaque = false;
            if (row[x] != first) uniform = false;
        }
    }
    // CopyQuad looks the colour up by serial and fills a rectangle instead of copying texels.
    if (uniform) _uniform[t->_serial] = first;
    if (t->_softPixels && !t->_opaque && !uniform)
        t->_softRuns =
            std::make_unique<soft::RowRuns>(soft::RowRuns::Of(t->_softPixels, t->_softPitch, width, height));
    if (!t->_opaque && width > 0 && height > 0) {
        // One bit for each texel, with every row starting on a new 64-bit word: a width of 100
        // takes two words a row, and texel 70 is bit 6 of the second.
        const size_t words = (size_t(width) + 63) / 64;
        t->_opaqueBits.assign(words * size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint32_t*>(
                static_cast<const void*>(static_cast<const uint8_t*>(argb) + size_t(y) * size_t(pitch)));
            uint64_t* bits = t->_opaqueBits.data() + size_t(y) * words;
            for (int x = 0; x < width; ++x)
                if ((row[x] >> 24) == 0xFF) bits[size_t(x) / 64] |= uint64_t(1) << (x % 64);
        }
    }
    return t;
}

// Tells whether every texel of a region is opaque, so that it can be copied without blending. The
// region is cut to the texture first; one with nothing left counts as not opaque, which merely
// costs a blend.
bool Texture::RegionOpaque(int x, int y, int w, int h) const {
    if (_opaque) return true;
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = std::min(w, _texelWidth - x);
    h = std::min(h, _texelHeight - y);
    if (w <= 0 || h <= 0 || _opaqueBits.empty()) return false;
    // The four numbers share one 64-bit key with 16 bits each, so the sides of a texture must stay
    // below 65536 texels for keys to be distinct.
    const uint64_t key = (uint64_t(uint16_t(x)) << 48) | (uint64_t(uint16_t(y)) << 32) |
                         (uint64_t(uint16_t(w)) << 16) | uint64_t(uint16_t(h));
    if (auto found = _opaqueRegions.find(key); found != _opaqueRegions.end()) return found->second;
    const size_t words = (size_t(_texelWidth) + 63) / 64;
    bool opaque = true;
    for (int row = y; row < y + h && opaque; ++row) {
        const uint64_t* bits = _opaqueBits.data() + size_t(row) * words;
        for (int col = x; col < x + w; ++col)
            if (!(bits[size_t(col) / 64] >> (col % 64) & 1)) {
                opaque = false;
                break;
            }
    }
    // Both answers are remembered. They stay right because the bits are written once, when the
    // texture is created.
    _opaqueRegions.emplace(key, opaque);
    return opaque;
}

void GraphicsDevice::DecodeAhead(const std::string& path) {
    DecodeAhead(std::vector<std::string>{path});
}

// Starts decoding pictures on other threads and returns without waiting; LoadTexture collects each
// result by its path. Paths already under way, or given twice, are decoded once.
void GraphicsDevice::DecodeAhead(const std::vector<std::string>& paths) {
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the pictures are decoded when they are loaded.
    (void)paths;
    return;
#else
    std::vector<std::string> todo;
    for (const std::string& path : paths)
        if (!DecodedAhead().count(path) && std::find(todo.begin(), todo.end(), path) == todo.end())
            todo.push_back(path);
    if (todo.empty()) return;
    // Done on the calling thread, before any worker starts.
    PrepareDecodingThreads();
    // A few threads, each decoding every n-th picture in the order given (the largest first, as the
    // caller lists them), so that the pictures are ready at about the same time.
    const size_t threads =
        std::min(todo.size(), size_t(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)));
    // Static objects are destroyed in reverse order of their construction. The loop above has
    // already built the map of DecodedAhead, so this list goes first, and destroying the future of
    // an async call waits for its thread.
    static std::vector<std::future<void> > workers;  // finished before the pictures' futures are dropped
    // Only finished workers are removed; dropping the future of a running one would block here
    // until it ends.
    std::erase_if(workers, [](std::future<void>& w) {
        return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    for (size_t t = 0; t < threads; ++t) {
        auto share = std::make_shared<std::vector<std::pair<std::string, std::promise<SDL_Surface*> > > >();
        // With 2 threads and 5 pictures the first takes 0, 2 and 4, the second 1 and 3. The share
        // is filled completely before its thread starts, so the two sides never use the vector at
        // the same time.
        for (size_t i = t; i < todo.size(); i += threads) {
            share->emplace_back(todo[i], std::promise<SDL_Surface*>());
            DecodedAhead()[todo[i]].surface = share->back().second.get_future();
        }
        workers.push_back(std::async(std::launch::async, [share] {
            for (auto& [path, promise] : *share) {
                SDL_Surface* loaded = IMG_Load(path.c_str());
                // The promise is kept even when the picture cannot be loaded, so Take gets nullptr
                // instead of an exception, and LoadTexture then tries again itself.
                promise.set_value(loaded ? ToArgb(loaded) : nullptr);
            }
            ReleaseDecodingThreadState();  // a failed load leaves SDL's error text in this thread's storage
        }));
    }
#endif
}

// Gives the texture of an image file, shared with earlier callers while someone still holds it;
// nullptr, with a logged error, when it cannot be loaded.
std::shared_ptr<Texture> GraphicsDevice::LoadTexture(const std::string& path, float pictureScale) {
    if (pictureScale <= 0) pictureScale = 1;
    // Files are remembered by path alone, so the held texture serves only if its width fits the
    // scale asked for. Another scale makes a new texture, which takes over the entry.
    if (auto it = _fileCache.find(path); it != _fileCache.end())
        if (auto held = it->second.lock();
            held && held->_width == std::max(1, int(std::lround(float(held->_texelWidth) * pictureScale))))
            return held;
    SDL_Surface* argb = nullptr;
    if (auto ahead = DecodedAhead().find(path); ahead != DecodedAhead().end()) {
        // May wait for the worker that is still decoding this picture.
        argb = ahead->second.Take();
        // The surface now belongs to this call, and with the entry gone the same path can be
        // decoded ahead again later.
        DecodedAhead().erase(ahead);
    }
    if (!argb) {  // not decoded ahead, or that failed: decoded here, where a failure is logged
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) {
            log::Error("cannot load image {0}: {1}", path, IMG_GetError());
            return nullptr;
        }
        argb = ToArgb(loaded);
        if (!argb) {
            log::Error("cannot convert image {0}: {1}", path, SDL_GetError());
            return nullptr;
        }
    }
    auto t = CreateFromArgb(argb->w, argb->h, argb->pixels, argb->pitch, path,
                            pictureScale > 0 ? pictureScale : 1);
    SDL_FreeSurface(argb);
    if (!t) return t;
    _fileCache[path] = t;
    constexpr int kLargeTexels = 256 * 256;
    // Pictures below 65536 texels are kept for the life of the device. Larger ones, from 256 × 256
    // on, are only remembered weakly and go when their last user lets go.
    if (t->_texelWidth * t->_texelHeight < kLargeTexels) _keptFiles.push_back(t);
    return t;
}

// Returns the texels as red, green, blue, alpha bytes at the texture's own size, not its laid-out
// size, or an empty vector on failure. Render target, clip and the texture's drawing state are put
// back afterwards, so it can be called in the middle of a frame.
std::vector<uint8_t> GraphicsDevice::ReadTexturePixels(const Texture& texture) {
    int w = texture._texelWidth, h = texture._texelHeight;
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    SDL_Renderer* r = R(_renderer);
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    auto* native = static_cast<SDL_Texture*>(texture._native);
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    if (!target || SDL_SetRenderTarget(r, target) != 0) {
        log::Error("cannot read texture {0}: {1}", texture._name, SDL_GetError());
        if (target) SDL_DestroyTexture(target);
        return {};
    }
    // A plain copy onto a same-sized target, read back: the renderer holds the only copy of the pixels.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
    SDL_GetTextureBlendMode(native, &blend);
    SDL_GetTextureColorMod(native, &cr, &cg, &cb);
    SDL_GetTextureAlphaMod(native, &ca);
    // Without blending and with neutral modulation the copy carries colour and alpha over
    // unchanged, whatever the last drawing left set on the texture.
    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(native, 255, 255, 255);
    SDL_SetTextureAlphaMod(native, 255);
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderCopy(r, native, nullptr, nullptr);
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), w * 4) != 0) {
        log::Error("cannot read texture {0}: {1}", texture._name, SDL_GetError());
        px.clear();
    }
    SDL_SetTextureBlendMode(native, blend);
    SDL_SetTextureColorMod(native, cr, cg, cb);
    SDL_SetTextureAlphaMod(native, ca);
    // The previous target comes back before the temporary one is destroyed.
    SDL_SetRenderTarget(r, previous);
    SDL_DestroyTexture(target);
    // The clip was lifted for the copy; the drawing that follows needs the pushed one again.
    ApplyClip();
    return px;
}

std::shared_ptr<Texture> GraphicsDevice::Variant(const std::shared_ptr<Texture>& texture,
                                                 const Material& material) {
    if (!texture || !material.changesPixels()) return texture;
    // The key holds the serial and the two numbers but not the material's name, so materials with
    // equal numbers share one variant.
    VariantKey key{texture->_serial, material.saturation, material.brightness};
    if (auto it = _variants.find(key); it != _variants.end()) return it->second.variant;
    std::vector<uint8_t> px = ReadTexturePixels(*texture);
    // When the pixels cannot be read the picture is drawn unchanged. Nothing is stored, so the
    // next call tries again.
    if (px.empty()) return texture;
    for (size_t i = 0; i < px.size(); i += 4) {
        float r = px[i] / 255.f, g = px[i + 1] / 255.f, b = px[i + 2] / 255.f;
        // Saturation blends between this grey and the colour: at 0, with no brightness added, pure
        // red becomes 0.299 in all three channels, byte 76. Alpha is not touched.
        float grey = 0.299f * r + 0.587f * g + 0.114f * b;
        r = Lerp(grey, r, material.saturation) + material.brightness;
        g = Lerp(grey, g, material.saturation) + material.brightness;
        b = Lerp(grey, b, material.saturation) + material.brightness;
        px[i] = ToByte(r);
        px[i + 1] = ToByte(g);
        px[i + 2] = ToByte(b);
    }
    auto v = CreateTexture(texture->_texelWidth, texture->_texelHeight, px.data(),
                           texture->name() + "#" + material.name);
    if (!v) return texture;
    // CreateTexture laid the variant out at scale 1; taking over the source's size makes it a
    // drop-in replacement in any layout.
    v->_width = texture->_width;
    v->_height = texture->_height;
    // Variants whose source texture is gone are cleared out only when a new one is added.
    std::erase_if(_variants, [](const auto& entry) { return entry.second.source.expired(); });
    _variants[key] = {texture, v};
    return v;
}

// Drawing ----------------------------------------------------------------------------------------

void GraphicsDevice::Clear(Color c) {
    if (recording()) return _record->Clear(c);
    // Nothing is painted yet, and a later clear simply replaces this one. If an opaque picture
    // then covers the whole output, the clear is dropped without costing anything.
    _pendingClear = c;
}

// Must run before anything is drawn that does not hide the whole output; otherwise the clear would
// come later and wipe it.
void GraphicsDevice::ApplyPendingClear() const {
    if (!_pendingClear) return;
    Color c = *_pendingClear;
    _pendingClear.reset();
    SDL_SetRenderDrawColor(R(_renderer), ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    if (_damageClip) {
        // A clear would wipe the whole frame cache, clip or not: only the part being redrawn is filled.
        const Rect& d = *_damageClip;
        SDL_FRect rect{d.x, d.y, d.w, d.h};
        // The damage rectangle must be filled in full, so a narrower pushed clip is lifted for it;
        // ApplyClip at the end puts the clip back.
        SDL_RenderSetClipRect(R(_renderer), nullptr);
        SDL_SetRenderDrawBlendMode(R(_renderer), SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(R(_renderer), &rect);
    } else {
        SDL_RenderSetClipRect(R(_renderer), nullptr);
        SDL_RenderClear(R(_renderer));
    }
    const_cast<GraphicsDevice*>(this)->ApplyClip();
}

void GraphicsDevice::DrawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                   const int* indices, int indexCount, BlendMode blend) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    const Texture* tex = texture ? texture : _white.get();
    if (recording()) {
        // Counted while recording. The replay comes through here again and leaves the counter
        // alone, so each call counts once.
        ++_drawCalls;
        return _record->Triangles(*tex, vertices, vertexCount, indices, indexCount, blend);
    }
    // All vertices are converted, even those of quads that will be copied, because the indices
    // left for FlushTriangles still use the caller's numbering.
    _scratch.resize(sizeof(SDL_Vertex) * size_t(vertexCount));
    auto* out = reinterpret_cast<SDL_Vertex*>(_scratch.data());
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        out[i].position = {v.position.x, v.position.y};
        out[i].color = {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)};
        out[i].tex_coord = {v.uv.x, v.uv.y};
    }
    // Quads written as (a b c) (a c d) that are plain rectangles become rectangle copies; the rest is
    // drawn as triangles in one call.
    _pendingIndices.clear();
    int i = 0;
    for (; i + 6 <= indexCount; i += 6) {
        const int* q = indices + i;
        // In the order a b c, a c d the second triangle starts with the first and third corner
        // again, and d is the sixth index.
        bool quad = q[3] == q[0] && q[4] == q[2];
        if (quad && CopyQuad(tex, vertices[q[0]], vertices[q[1]], vertices[q[2]], vertices[q[5]], blend))
            continue;
        _pendingIndices.insert(_pendingIndices.end(), q, q + 6);
    }
    // Indices left after the last group of six, such as a lone triangle, are passed on as they
    // are.
    _pendingIndices.insert(_pendingIndices.end(), indices + i, indices + indexCount);
    FlushTriangles(tex, blend);
    if (!_replaying) ++_drawCalls;
}

void GraphicsDevice::FlushTriangles(const Texture* tex, BlendMode blend) {
    if (_pendingIndices.empty()) return;
    ApplyPendingClear();
    auto* native = static_cast<SDL_Texture*>(tex->_native);
    // CopyQuad leaves its tint set on the texture. Here the colours are in the vertices, so the
    // modulation has to be neutral.
    SDL_SetTextureColorMod(native, 255, 255, 255);
    SDL_SetTextureAlphaMod(native, 255);
    SDL_SetTextureBlendMode(native, ToSdl(blend));
    auto* out = reinterpret_cast<SDL_Vertex*>(_scratch.data());
    int count = int(_scratch.size() / sizeof(SDL_Vertex));
    SDL_RenderGeometry(R(_renderer), native, out, count, _pendingIndices.data(), int(_pendingIndices.size()));
}

// Tries to draw a quad as a rectangle, in the cheapest way that fits: a fill for one colour, a
// prepared copy, a software blit, or an SDL copy. True means that it is dealt with, even if there
// was nothing to see; false leaves it to the caller to draw as two triangles. `_uniform`,
// `_levels` and `_prepared` supply the shortcuts.
bool GraphicsDevice::CopyQuad(const Texture* tex, const Vertex& a, const Vertex& b, const Vertex& c,
                              const Vertex& d, BlendMode blend) {
    constexpr float kEps = 0.01f;
    auto same = [](float x, float y) { return std::abs(x - y) < kEps; };
    if (!(a.color == b.color && a.color == c.color && a.color == d.color)) return false;
    // The texture region must be an upright rectangle whose u runs along a-b and v along b-c.
    if (!(same(a.uv.y, b.uv.y) && same(c.uv.y, d.uv.y) && same(a.uv.x, d.uv.x) && same(b.uv.x, c.uv.x)))
        return false;
    // The corners must make a rectangle: a-b and d-c the same edge, a-b at right angles to a-d.
    Vec2 ab{b.position.x - a.position.x, b.position.y - a.position.y};
    Vec2 ad{d.position.x - a.position.x, d.position.y - a.position.y};
    Vec2 dc{c.position.x - d.position.x, c.position.y - d.position.y};
    if (!same(ab.x, dc.x) || !same(ab.y, dc.y)) return false;
    float w = std::sqrt(ab.x * ab.x + ab.y * ab.y), h = std::sqrt(ad.x * ad.x + ad.y * ad.y);
    if (w <= 0 || h <= 0) return true;  // nothing to see
    // The dot product, measured against both side lengths, keeps the same strictness for small and
    // large quads; a skewed shape is refused.
    if (std::abs(ab.x * ad.x + ab.y * ad.y) > 0.001f * w * h) return false;

    float u0 = a.uv.x, u1 = b.uv.x, v0 = a.uv.y, v1 = d.uv.y;
    // Turned so that a-b runs to the right; a-d then runs down, or up for a mirrored picture.
    double angle = std::atan2(double(ab.y), double(ab.x)) * 180.0 / 3.14159265358979323846;
    // Screen y grows downwards, so a negative cross product means that a-d points up once a-b
    // points right.
    bool mirrored = ab.x * ad.y - ab.y * ad.x < 0;
    bool flipX = u1 < u0;
    // A reversed v and a mirrored shape cancel each other, so only one of them alone is a vertical
    // flip.
    bool flipY = (v1 < v0) != mirrored;
    if (std::abs(std::abs(angle) - 180) < 0.01) {  // a half turn is both flips, a cheaper copy
        angle = 0;
        flipX = !flipX;
        flipY = !flipY;
    }
    bool upright = std::abs(angle) < 0.01;
    // SDL turns a rectangle about its middle, so the unturned rectangle is placed around the
    // quad's centre.
    float cx = (a.position.x + c.position.x) * 0.5f, cy = (a.position.y + c.position.y) * 0.5f;
    SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
    float tw = float(tex->_texelWidth), th = float(tex->_texelHeight);
    float su = std::min(u0, u1) * tw, sv = std::min(v0, v1) * th;
    float sw = std::abs(u1 - u0) * tw, sh = std::abs(v1 - v0) * th;
    int factor = 1;
    const Texture* level = LevelFor(tex, std::min(sw, sh), std::min(dst.w, dst.h), factor);
    // Whole texels inside the level: a region narrower than a texel (a flat-colour quad on the 1 × 1 white
    // texture) still takes the texel it lies in.
    auto span = [](float start, float length, int size, int& outStart, int& outLength) {
        // A flat quad with no width in texels rounds to 0 and is raised to 1. The start is then
        // held back far enough that the region stays inside the level.
        outLength = std::clamp(int(std::lround(length)), 1, size);
        outStart = std::clamp(int(std::lround(start)), 0, size - outLength);
    };
    SDL_Rect src;
    span(su / float(factor), sw / float(factor), level->_texelWidth, src.x, src.w);
    span(sv / float(factor), sh / float(factor), level->_texelHeight, src.y, src.h);
    // Within a pixel of the picture's own size: drawn at exactly that size, on whole pixels, so the software
    // renderer copies rows instead of scaling.
    if (std::abs(dst.w - float(src.w)) < 1 && std::abs(dst.h - float(src.h)) < 1 && tex != _white.get()) {
        dst.w = float(src.w);
        dst.h = float(src.h);
        // Rounded from the centre: a 20 pixel wide picture centred at 50.3 starts at 40.3 and is
        // put at 40.
        dst.x = std::round(cx - dst.w * 0.5f);
        dst.y = std::round(cy - dst.h * 0.5f);
    }
    // Looked up by the full-size texture, since halving one colour changes nothing. A turned quad
    // cannot be filled as a rectangle and goes on below.
    if (auto it = _uniform.find(tex->_serial); it != _uniform.end() && upright) {
        FillRect({dst.x, dst.y, dst.w, dst.h}, it->second, a.color, blend);
        return true;
    }
    auto* native = static_cast<SDL_Texture*>(level->_native);
    // Upright pictures blown up (effects that widen as they fade) are filtered, not blocky; turned ones stay
    // on the faster nearest-texel rotation.
    bool enlarged = dst.w > float(src.w) + 1 || dst.h > float(src.h) + 1;
    bool filtered = enlarged && upright && tex != _white.get();
    // Set for every copy, because the texture is shared and keeps the mode of whoever drew it
    // last.
    SDL_SetTextureScaleMode(native, filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    Color col = a.color;
    SDL_SetTextureColorMod(native, ToByte(col.r), ToByte(col.g), ToByte(col.b));
    SDL_SetTextureAlphaMod(native, ToByte(col.a));
    // Blending costs the software renderer most of a frame: an opaque part of a texture is copied.
    bool noBlend = blend == BlendMode::Alpha && col.a >= 1 &&
                   (level->_opaque || level->RegionOpaque(src.x, src.y, src.w, src.h));
    // Without blending the texels replace what lies beneath, which is right only if the region and
    // the tint are both fully opaque.
    SDL_SetTextureBlendMode(native, noBlend ? SDL_BLENDMODE_NONE : ToSdl(blend));
    if (_pendingClear) {
        // An opaque picture over the whole output hides the clear colour entirely.
        bool covers = noBlend && upright && _clips.empty() && dst.x <= 0 && dst.y <= 0 &&
                      dst.x + dst.w >= float(_width) && dst.y + dst.h >= float(_height);
        if (covers)
            _pendingClear.reset();
        else
            ApplyPendingClear();
    }
    int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    const bool scaled = std::abs(dst.w - float(src.w)) > 0.01f || std::abs(dst.h - float(src.h)) > 0.01f;
    const bool tinted = !(col.r >= 1 && col.g >= 1 && col.b >= 1 && col.a >= 1);
    // SDL copies plain rectangles fastest; turned, mirrored, scaled and tinted ones are drawn here in one
    // pass.
    if ((!upright || flip || scaled || tinted) && blend != BlendMode::Multiply && level->_softPixels) {
        // The picture is described by three corners; the fourth follows. An upright one uses the
        // rectangle as snapped to pixels above, with flips written as swapped texture coordinates.
        soft::Draw draw;
        if (upright) {
            draw.a = {dst.x, dst.y};
            draw.b = {dst.x + dst.w, dst.y};
            draw.d = {dst.x, dst.y + dst.h};
            draw.u0 = float(src.x);
            draw.u1 = float(src.x + src.w);
            draw.v0 = float(src.y);
            draw.v1 = float(src.y + src.h);
            if (flipX) std::swap(draw.u0, draw.u1);
            if (flipY) std::swap(draw.v0, draw.v1);
        } else {
            // A turned picture keeps its exact corners and texture coordinates, the latter scaled
            // to the level: u0 of 0.5 in a 64 texel wide texture at factor 2 is texel 16.
            draw.a = a.position;
            draw.b = b.position;
            draw.d = d.position;
            draw.u0 = u0 * tw / float(factor);
            draw.u1 = u1 * tw / float(factor);
            draw.v0 = v0 * th / float(factor);
            draw.v1 = v1 * th / float(factor);
        }
        // The right and bottom edges are exclusive.
        draw.bounds = {src.x, src.y, src.x + src.w, src.y + src.h};
        draw.tint = uint32_t(ToByte(col.a)) << 24 | uint32_t(ToByte(col.r)) << 16 |
                    uint32_t(ToByte(col.g)) << 8 | uint32_t(ToByte(col.b));
        draw.blend = noBlend                        ? soft::Blend::None
                     : blend == BlendMode::Additive ? soft::Blend::Additive
                                                    : soft::Blend::Alpha;
        draw.linear = filtered;
        const int width = int(std::lround(dst.w)), height = int(std::lround(dst.h));
        if (upright && _surface)
            if (const Texture* ready = Prepared(*level, draw, width, height)) {
                const bool opaque = ready->_opaque && blend == BlendMode::Alpha;
                const int x = int(std::lround(dst.x)), y = int(std::lround(dst.y));
                if (blend == BlendMode::Alpha && SoftCopy(*ready, {0, 0, width, height}, x, y, opaque))
                    return true;
                // Reached for additive blending, or when SoftCopy declines. The tint is already in
                // the prepared pixels, so no modulation is set.
                auto* copy = static_cast<SDL_Texture*>(ready->_native);
                SDL_SetTextureBlendMode(copy, opaque ? SDL_BLENDMODE_NONE : ToSdl(blend));
                SDL_Rect at{x, y, width, height};
                SDL_RenderCopy(R(_renderer), copy, nullptr, &at);
                return true;
            }
        // Declined when there is no surface in memory or a render target is set; SDL then draws it
        // below.
        if (SoftDraw(*level, draw)) return true;
    }
    // A plain copy at the picture's own size on whole pixels.
    if (upright && !flip && !scaled && blend == BlendMode::Alpha && dst.x == std::round(dst.x) &&
        dst.y == std::round(dst.y) &&
        SoftCopy(*level, {src.x, src.y, src.x + src.w, src.y + src.h}, int(dst.x), int(dst.y), noBlend))
        return true;
    if (flip || !upright)
        SDL_RenderCopyExF(R(_renderer), native, &src, &dst, upright ? 0 : angle, nullptr,
                          SDL_RendererFlip(flip));
    else
        SDL_RenderCopyF(R(_renderer), native, &src, &dst);
    return true;
}

// The innermost clip, or the whole output, with exclusive right and bottom edges. The damage clip
// need not be considered: it is set only while the frame cache is the render target, and then the
// software paths decline.
soft::IntRect GraphicsDevice::ClipPixels() const {
    if (_clips.empty()) return {0, 0, _width, _height};
    // Rounded as ApplyClip rounds it for SDL.
    const Rect& r = _clips.back();
    const int x = int(r.x + 0.5f), y = int(r.y + 0.5f);
    return {x, y, x + int(r.w + 0.5f), y + int(r.h + 0.5f)};
}

// Writes straight into the headless surface, so it only works while that surface is what is being
// drawn on. Returns false without drawing otherwise.
bool GraphicsDevice::SoftDraw(const Texture& level, const soft::Draw& draw) {
    auto* surface = static_cast<SDL_Surface*>(_surface);
    SDL_Renderer* renderer = R(_renderer);
    if (!surface || SDL_GetRenderTarget(renderer)) return false;
    // Whatever SDL still holds in its queue lands first.
    SDL_RenderFlush(renderer);
    const soft::IntRect clip = ClipPixels();
    soft::Pixels target{static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4};
    soft::DrawPicture(target, clip, level._softPixels, level._softPitch, draw);
    return true;
}

// Copies the region `from` unscaled, with its top left corner landing on x, y. `opaque` must be
// true only if no texel of the region needs blending.
bool GraphicsDevice::SoftCopy(const Texture& level, soft::IntRect from, int x, int y, bool opaque) {
    auto* surface = static_cast<SDL_Surface*>(_surface);
    SDL_Renderer* renderer = R(_renderer);
    if (!surface || !level._softPixels || SDL_GetRenderTarget(renderer)) return false;
    // SDL's queued drawings must reach the surface before these pixels, or they would later land
    // on top.
    SDL_RenderFlush(renderer);
    soft::Pixels target{static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4};
    soft::CopyPicture(target, ClipPixels(), x, y, level._softPixels, level._softPitch, from,
                      opaque ? soft::Blend::None : soft::Blend::Alpha, level._softRuns.get());
    return true;
}

// Keeps a scaled, flipped or tinted picture ready at its final size, once it is drawn the same way
// in two frames running, so that later frames merely copy it. Returns nullptr when it is not
// ready, and the caller then draws it directly. Position and blend mode are not part of the key,
// as both are applied at the copy.
const Texture* GraphicsDevice::Prepared(const Texture& level, const soft::Draw& draw, int width, int height) {
    constexpr size_t kBudgetBytes = size_t(8) << 20;
    if (width <= 0 || height <= 0 || !level._softPixels) return nullptr;
    PreparedKey key{level._serial,  draw.bounds.x0,    draw.bounds.y0,    draw.bounds.x1,
                    draw.bounds.y1, draw.u1 < draw.u0, draw.v1 < draw.v0, width,
                    height,         draw.tint,         draw.linear};
    auto [it, added] = _prepared.try_emplace(key);
    PreparedEntry& entry = it->second;
    // Read before it is overwritten: it tells whether the previous frame drew this picture too.
    const uint64_t seen = entry.lastFrame;
    entry.lastFrame = _frame;
    if (entry.texture) return entry.texture.get();
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // First seen in frame 10 it is only noted, and a second drawing in frame 10 changes nothing;
    // in frame 11 it is made. An 800 × 600 picture takes 1,920,000 bytes, so four fit into the
    // budget of 8,388,608.
    if (added || seen + 1 != _frame || _preparedBytes + bytes > kBudgetBytes) return nullptr;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    soft::Draw at = draw;
    at.a = {0, 0};
    at.b = {float(width), 0};
    at.d = {0, float(height)};
    // The pixels are stored with their own alpha, not blended with the empty buffer, so that they
    // can be blended properly when copied to the frame.
    at.blend = soft::Blend::None;
    soft::DrawPicture({pixels.data(), width, height, width}, {0, 0, width, height}, level._softPixels,
                      level._softPitch, at);
    entry.texture = CreateFromArgb(width, height, pixels.data(), width * 4, level._name + "~", 1);
    if (!entry.texture) return nullptr;
    _preparedBytes += bytes;
    return entry.texture.get();
}

// Frees prepared pictures not drawn for more than 90 frames, and mere sightings not repeated in
// the next frame. Present calls it after drawing, when no pointer handed out by Prepared is in use
// any more.
void GraphicsDevice::SweepPrepared() {
    constexpr uint64_t kKeepFrames = 90;
    for (auto it = _prepared.begin(); it != _prepared.end();) {
        const PreparedEntry& entry = it->second;
        bool keep = entry.texture ? entry.lastFrame + kKeepFrames >= _frame : entry.lastFrame + 1 >= _frame;
        if (!keep && entry.texture) {
            // Must give back exactly the bytes that Prepared added, or the budget would drift.
            _preparedBytes -= size_t(entry.texture->_texelWidth) * size_t(entry.texture->_texelHeight) * 4;
            // The colour table does not notice a texture's end, and this serial will not come
            // again.
            _uniform.erase(entry.texture->_serial);
        }
        it = keep ? std::next(it) : _prepared.erase(it);
    }
}

// Fills a rectangle with the single colour of a uniform texture times the tint: a texel alpha of
// 255 and a tint alpha of 0.5 give 0.5.
void GraphicsDevice::FillRect(Rect dst, uint32_t argb, Color tint, BlendMode blend) {
    float alpha = float(argb >> 24) / 255.f * tint.a;
    // An invisible fill returns before the pending clear is touched, so a later full-screen
    // picture can still replace that clear.
    if (alpha <= 0 && blend != BlendMode::Multiply) return;
    Uint8 r = ToByte(float((argb >> 16) & 0xFF) / 255.f * tint.r);
    Uint8 g = ToByte(float((argb >> 8) & 0xFF) / 255.f * tint.g);
    Uint8 b = ToByte(float(argb & 0xFF) / 255.f * tint.b);
    bool opaque = blend == BlendMode::Alpha && alpha >= 1;
    if (_pendingClear) {
        bool covers = opaque && _clips.empty() && dst.x <= 0 && dst.y <= 0 &&
                      dst.x + dst.w >= float(_width) && dst.y + dst.h >= float(_height);
        if (covers)
            _pendingClear.reset();
        else
            ApplyPendingClear();
    }
    SDL_Renderer* renderer = R(_renderer);
    // A see-through fill (a dimming mask) is blended here: SDL's software fill blends pixel by pixel
    // generically.
    if (!opaque && blend != BlendMode::Multiply && _surface && !SDL_GetRenderTarget(renderer)) {
        SDL_RenderFlush(renderer);
        auto* surface = static_cast<SDL_Surface*>(_surface);
        soft::Pixels target{static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
                            surface->pitch / 4};
        // The edges are rounded, not the size, so neighbours meet without a gap or overlap: 0.4
        // plus 10.2 ends at 10.6, pixel 11, which is also where a rectangle starting at 10.6
        // begins.
        soft::IntRect area{int(std::lround(dst.x)), int(std::lround(dst.y)), int(std::lround(dst.x + dst.w)),
                           int(std::lround(dst.y + dst.h))};
        uint32_t argbTinted =
            uint32_t(ToByte(alpha)) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        soft::FillRect(target, ClipPixels(), area, argbTinted,
                       blend == BlendMode::Additive ? soft::Blend::Additive : soft::Blend::Alpha);
        return;
    }
    SDL_SetRenderDrawColor(renderer, r, g, b, ToByte(alpha));
    // Set for every fill, since the renderer keeps the mode of the last one and a damage clear
    // switches blending off.
    SDL_SetRenderDrawBlendMode(renderer, opaque ? SDL_BLENDMODE_NONE : ToSdl(blend));
    SDL_FRect rect{dst.x, dst.y, dst.w, dst.h};
    SDL_RenderFillRectF(renderer, &rect);
}

// Picks a halved copy for a picture drawn much smaller than its texels. `factor` is how much
// smaller the returned level is: 100 texels on 25 pixels pass the test at 100 and at 50 (both at
// least 49.5) and stop at 25, so the factor is 4.
const Texture* GraphicsDevice::LevelFor(const Texture* tex, float texels, float pixels, int& factor) {
    factor = 1;
    const Texture* at = tex;
    // Halve while the picture would still be drawn at no more than its halved size.
    for (size_t level = 0; texels >= 2 * pixels - 0.5f && at->_texelWidth >= 2 && at->_texelHeight >= 2;
         ++level) {
        // Levels are made when first needed and stay with the full-size texture. They are built in
        // order, so a missing one is always the next to append.
        if (tex->_levels.size() <= level) {
            std::vector<uint8_t> pixelsOfAt = ReadTexturePixels(*at);
            // `at` and `factor` still belong together here, so the last level that worked is used.
            if (pixelsOfAt.empty()) break;
            // An odd side loses its last row or column: 5 texels become 2.
            int w = at->_texelWidth / 2, h = at->_texelHeight / 2;
            std::vector<uint8_t> half(size_t(w) * size_t(h) * 4);
            const uint8_t* src = pixelsOfAt.data();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Alpha-weighted box filter: transparent texels lend no colour to the edge.
                    float sum[4] = {0, 0, 0, 0};
                    // k runs through the four texels of a block: k % 2 steps across and k / 2
                    // steps down.
                    for (int k = 0; k < 4; ++k) {
                        const uint8_t* p =
                            src +
                            (size_t(2 * y + k / 2) * size_t(at->_texelWidth) + size_t(2 * x + k % 2)) * 4;
                        float alpha = p[3];
                        sum[0] += p[0] * alpha;
                        sum[1] += p[1] * alpha;
                        sum[2] += p[2] * alpha;
                        sum[3] += alpha;
                    }
                    uint8_t* o = half.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                    // One opaque red texel among three transparent ones stays pure red, 255, with
                    // an alpha of 64. A block that is fully transparent has no weight to divide by
                    // and becomes 0.
                    for (int ch = 0; ch < 3; ++ch) o[ch] = sum[3] > 0 ? uint8_t(sum[ch] / sum[3] + 0.5f) : 0;
                    o[3] = uint8_t(sum[3] / 4 + 0.5f);
                }
            tex->_levels.push_back(
                CreateTexture(w, h, half.data(), tex->_name + "@" + std::to_string(factor * 2)));
            if (!tex->_levels.back()) {
                // A failed level is not kept, so the list holds no nullptr and a later drawing
                // tries again.
                tex->_levels.pop_back();
                break;
            }
        }
        at = tex->_levels[level].get();
        factor *= 2;
        texels /= 2;
    }
    return at;
}

void GraphicsDevice::DrawQuad(const Texture* texture, const Vec2 corners[4], Rect uv, Color color,
                              BlendMode blend) {
    Vertex v[4] = {
        {corners[0], color, {uv.x, uv.y}},
        {corners[1], color, {uv.x + uv.w, uv.y}},
        {corners[2], color, {uv.x + uv.w, uv.y + uv.h}},
        {corners[3], color, {uv.x, uv.y + uv.h}},
    };
    // The order a b c, a c d is the one DrawTriangles recognises as a quad it may copy.
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, v, 4, kIndices, 6, blend);
}

void GraphicsDevice::PushClip(Rect r) {
    if (recording()) return _record->PushClip(r);
    // Each entry is stored already cut by the one below, so PopClip only has to drop the last.
    // Inside a clip from 0 to 100, pushing 80 to 150 leaves 80 to 100; clips that do not meet
    // leave a size of 0.
    if (!_clips.empty()) {
        const Rect& o = _clips.back();
        float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        float x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
        r = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    _clips.push_back(r);
    ApplyClip();
}

void GraphicsDevice::PopClip() {
    if (recording()) return _record->PopClip();
    // A pop without a matching push is ignored.
    if (!_clips.empty()) _clips.pop_back();
    ApplyClip();
}

// Passes the innermost clip on to SDL, cut further by the damage rectangle while a part of the
// frame cache is redrawn. It must follow every change of `_clips` or `_damageClip`, as SDL holds
// its own copy.
void GraphicsDevice::ApplyClip() {
    if (_clips.empty() && !_damageClip) {
        SDL_RenderSetClipRect(R(_renderer), nullptr);
        return;
    }
    Rect r = _clips.empty() ? *_damageClip : _clips.back();
    if (_damageClip && !_clips.empty()) {
        const Rect& d = *_damageClip;
        float x0 = std::max(r.x, d.x), y0 = std::max(r.y, d.y);
        float x1 = std::min(r.x + r.w, d.x + d.w), y1 = std::min(r.y + r.h, d.y + d.h);
        r = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    SDL_Rect rect{int(r.x + 0.5f), int(r.y + 0.5f), int(r.w + 0.5f), int(r.h + 0.5f)};
    if (rect.w <= 0 || rect.h <= 0) rect = {-1, -1, 1, 1};  // an empty clip draws nothing
    SDL_RenderSetClipRect(R(_renderer), &rect);
}

std::vector<uint8_t> GraphicsDevice::ReadPixels() const {
    std::vector<uint8_t> px(size_t(_width) * size_t(_height) * 4);
    // Draws what has been recorded so far. The record stays, with _recordDrawn marking the place,
    // so the frame can go on afterwards.
    const_cast<GraphicsDevice*>(this)->DrawRecorded();
    // A frame that only cleared has nothing else that would apply its clear.
    ApplyPendingClear();
    SDL_RenderFlush(R(_renderer));
    if (SDL_RenderReadPixels(R(_renderer), nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), _width * 4) != 0) {
        log::Error("read pixels: {0}", SDL_GetError());
        px.clear();
    }
    return px;
}

bool GraphicsDevice::SavePng(const std::string& path, bool greyscale) const {
    std::vector<uint8_t> px = ReadPixels();
    if (px.empty()) return false;
    // Screenshots are opaque: the frame is composed over the clear colour.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    if (greyscale)  // luma (Rec. 601): what a player who sees no colour tells apart
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            // The weights add up to 1000, so the result fits a byte: pure red gives 299 * 255 /
            // 1000 = 76.
            const auto y = uint8_t((299 * px[i] + 587 * px[i + 1] + 114 * px[i + 2]) / 1000);
            px[i] = px[i + 1] = px[i + 2] = y;
        }
    // The surface uses the memory of `px` without copying it, so `px` must live until the surface
    // is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), _width, _height, 32, _width * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log::Error("cannot write {0}: {1}", path, IMG_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

// Finishes the frame and returns whether it was shown. A skipped frame leaves `_shown` as it is,
// so slow movement is measured against the picture on screen and adds up until it passes the
// tolerance.
bool GraphicsDevice::Present() {
    if (_record) {
        // Not drawn at all yet and the same as the frame on screen: nothing to show.
        if (_skipUnchanged && !_mustShow && _recordDrawn == 0 && _record->SameAs(*_shown, _motionTolerance)) {
            _record->Reset();
            return false;
        }
        // A frame that was partly drawn for ReadPixels has to be finished the same way; the cache
        // is used only for one not begun yet.
        if (_recordDrawn > 0 || !_skipUnchanged || !DrawThroughCache()) {
            DrawRecorded();
            // The cache did not receive this frame, so the next one cannot be built from it.
            _cacheValid = false;
        }
        // The commands are kept for the next comparison, but the textures are let go, so they can
        // be freed.
        _record->ReleaseTextures();
        std::swap(_record, _shown);
        _record->Reset();
        _recordDrawn = 0;
        _mustShow = false;
    }
    ApplyPendingClear();
    SDL_RenderPresent(R(_renderer));
    // Counts shown frames only, so the ages in the table of prepared pictures do not grow while
    // the screen stands still.
    if (++_frame % 30 == 0) SweepPrepared();
    _drawCalls = 0;
    return true;
}

// Switches a window between recorded and direct drawing. The next frame is shown in any case,
// since the new records know nothing of what is on screen.
void GraphicsDevice::SetSkipUnchangedFrames(bool skip) {
    if (skip == _skipUnchanged) return;
    _skipUnchanged = skip;
    _mustShow = true;
    DropFrameCache();
    if (headless()) return;     // a headless device keeps its draw list either way
    // Must come before the record is replaced below, or the first part of the current frame would
    // be lost.
    if (!skip) DrawRecorded();  // what this frame recorded so far is drawn before drawing goes direct
    _record = skip ? std::make_unique<DrawRecord>() : nullptr;
    _shown = skip ? std::make_unique<DrawRecord>() : nullptr;
    _recordDrawn = 0;
}

// The next DrawThroughCache creates the texture anew at the current output size and draws the
// whole frame into it.
void GraphicsDevice::DropFrameCache() {
    if (_frameCache) SDL_DestroyTexture(static_cast<SDL_Texture*>(_frameCache));
    _frameCache = nullptr;
    _cacheValid = false;
}

// Draws the frame into a texture that keeps its pixels between frames, redrawing only the damaged
// parts where possible, and copies that to the window. Returns false, with the window as the
// target, when the cache cannot be used; Present then draws directly.
bool GraphicsDevice::DrawThroughCache() {
    SDL_Renderer* r = R(_renderer);
    // The software renderer clips a scaled copy by moving where it samples the picture: a part redrawn
    // under a clip would not match the frame drawn whole. GPU renderers clip per pixel.
    if (_rendererName == "software" || _startup) return false;
    bool partial = _cacheValid && _record->Damage(*_shown, _width, _height, _damage);
    if (partial) {
        float area = 0;
        for (const Rect& d : _damage) area += d.w * d.h;
        // Past half the output, redrawing part by part saves too little. Overlapping rectangles
        // count twice, which only leads to a full redraw sooner.
        partial = area <= 0.5f * float(_width) * float(_height);
    }
    if (!_frameCache && SDL_RenderTargetSupported(r))
        _frameCache =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _width, _height);
    if (!_frameCache || SDL_SetRenderTarget(r, static_cast<SDL_Texture*>(_frameCache)) != 0) {
        DropFrameCache();
        return false;
    }
    // The replay starts without clips and clears left from outside the record.
    _clips.clear();
    _pendingClear.reset();
    // While this is set the calls made by Replay are carried out instead of being recorded again.
    _replaying = true;
    if (partial) {
        for (const Rect& d : _damage) {
            // Each rectangle gets a full replay under its own clip; passing it to Replay as well
            // leaves out drawings that cannot touch it.
            _damageClip = d;
            ApplyClip();
            _record->Replay(*this, 0, _record->size(), &d);
            ApplyPendingClear();  // a place that nothing covers any more shows the clear colour
        }
        _damageClip.reset();
    } else {
        _record->Replay(*this, 0, _record->size());
        ApplyPendingClear();
    }
    _replaying = false;
    _recordDrawn = _record->size();
    // Back to the window, whose clip has to be lifted so that the copy below covers all of it.
    SDL_SetRenderTarget(r, nullptr);
    _clips.clear();
    ApplyClip();
    auto* cache = static_cast<SDL_Texture*>(_frameCache);
    SDL_SetTextureBlendMode(cache, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(cache, SDL_ScaleModeNearest);  // a copy pixel for pixel
    SDL_RenderCopy(r, cache, nullptr, nullptr);
    _cacheValid = true;
    return true;
}

// Carries out the recorded commands not drawn yet. It may run several times in a frame, each time
// going on from _recordDrawn.
void GraphicsDevice::DrawRecorded() {
    if (!_record || _recordDrawn >= _record->size()) return;
    _replaying = true;
    // Only a frame not begun can start from the kept pixels. DrawBase reports how many commands
    // are thereby done.
    if (_recordDrawn == 0) _recordDrawn = DrawBase();
    _record->Replay(*this, _recordDrawn, _record->size());
    _replaying = false;
    _recordDrawn = _record->size();
}

// Saves redrawing an unchanged beginning of the frame, such as a still background: the pixels
// after those commands are kept and put back in the next frame. Returns how many commands the
// surface already shows, or 0, so the caller goes on from there. Needs a surface of the output's
// size, so a window device always gets 0.
size_t GraphicsDevice::DrawBase() {
    auto* surface = static_cast<SDL_Surface*>(_surface);
    const size_t same = _record->SamePrefix(*_shown);
    const size_t pixels = size_t(_width) * size_t(_height);
    if (!surface || surface->w != _width || surface->h != _height || _damageClip) {
        _baseCommands = 0;
        return 0;
    }
    // Copied row by row, because the surface's rows may be padded while the base is packed
    // tightly.
    auto copyRows = [surface, this](uint32_t* to, const uint32_t* from, bool intoSurface) {
        const size_t row = size_t(_width) * sizeof(uint32_t);
        for (int y = 0; y < _height; ++y) {
            auto* line = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
            if (intoSurface)
                std::memcpy(line, from + size_t(y) * size_t(_width), row);
            else
                std::memcpy(to + size_t(y) * size_t(_width), line, row);
        }
    };
    size_t drawn = 0;
    // The base holds the pixels of the first _baseCommands commands of the frame shown; when this frame
    // begins with them too, it starts from there. A base this frame does not begin with is forgotten, so
    // that it always stands for the frame before.
    if (_baseCommands > 0 && _baseCommands <= same && _base.size() == pixels) {
        SDL_RenderFlush(R(_renderer));
        copyRows(nullptr, _base.data(), true);
        // The base already contains the effect of its clear; one still pending would wipe it.
        _pendingClear.reset();
        drawn = _baseCommands;
    } else {
        _baseCommands = 0;
    }
    // A longer shared beginning becomes the new base, once it saves a few drawings.
    constexpr size_t kWorthKeeping = 8;
    // With no base and 20 shared commands, these are drawn and kept. If the next frame shares 25,
    // the base of 20 stays, as 25 is less than 28; from 28 on it is extended.
    if (same >= drawn + kWorthKeeping) {
        _record->Replay(*this, drawn, same);
        // The shared part may end with its clear still pending, and the stored pixels must include
        // it.
        ApplyPendingClear();
        SDL_RenderFlush(R(_renderer));
        _base.resize(pixels);
        copyRows(_base.data(), nullptr, false);
        _baseCommands = drawn = same;
    }
    return drawn;
}

}  // namespace engine
