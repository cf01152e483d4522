#include "engine/GraphicsDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/Log.h"

namespace engine {

namespace {
GraphicsDevice* g_device = nullptr;

SDL_Renderer* R(void* p) {
    return static_cast<SDL_Renderer*>(p);
}

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Additive:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply:
            return SDL_BLENDMODE_MOD;
        case BlendMode::Alpha:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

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
    s.texture = std::move(texture);
    s.pixelsPerUnit = pixelsPerUnit;
    return s;
}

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
    d->_surface = surface;
    d->_renderer = SDL_CreateSoftwareRenderer(surface);
    if (!d->_renderer) {
        log::Error("software renderer: {0}", SDL_GetError());
        SDL_FreeSurface(surface);
        d->_surface = nullptr;
        return nullptr;
    }
    d->Init();
    return d;
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateForWindow(void* window, bool vsync) {
    auto d = std::unique_ptr<GraphicsDevice>(new GraphicsDevice());
    auto* w = static_cast<SDL_Window*>(window);
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    d->_renderer = SDL_CreateRenderer(w, -1, flags);
    if (!d->_renderer) d->_renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!d->_renderer) {
        log::Error("renderer: {0}", SDL_GetError());
        return nullptr;
    }
    d->Init();
    return d;
}

void GraphicsDevice::Init() {
    assert(!g_device && "only one GraphicsDevice at a time");
    g_device = this;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(R(_renderer), &info);
    _rendererName = info.name ? info.name : "?";
    SDL_SetRenderDrawBlendMode(R(_renderer), SDL_BLENDMODE_BLEND);
    RefreshOutputSize();
    const uint8_t white[4] = {255, 255, 255, 255};
    _white = CreateTexture(1, 1, white, "white");
}

GraphicsDevice::~GraphicsDevice() {
    _variants.clear();
    _fileCache.clear();
    _white.reset();
    if (_renderer) SDL_DestroyRenderer(R(_renderer));
    if (_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(_surface));
    if (g_device == this) g_device = nullptr;
}

bool GraphicsDevice::RefreshOutputSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(R(_renderer), &w, &h);
    bool changed = w != _width || h != _height;
    _width = w;
    _height = h;
    return changed;
}

// Textures ---------------------------------------------------------------------------------------

std::shared_ptr<Texture> GraphicsDevice::CreateTexture(int width, int height, const uint8_t* rgba,
                                                       std::string name) {
    // ARGB8888 is the headless surface's own format, so the software renderer blits without converting.
    SDL_Texture* native =
        SDL_CreateTexture(R(_renderer), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!native) {
        log::Error("texture {0} ({1}x{2}): {3}", name, width, height, SDL_GetError());
        return nullptr;
    }
    std::vector<uint8_t> argb(size_t(width) * size_t(height) * 4);
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ABGR8888, rgba, width * 4, SDL_PIXELFORMAT_ARGB8888,
                      argb.data(), width * 4);
    SDL_UpdateTexture(native, nullptr, argb.data(), width * 4);
    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    auto t = std::shared_ptr<Texture>(new Texture());
    t->_native = native;
    t->_width = width;
    t->_height = height;
    t->_name = std::move(name);
    t->_pixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    t->_opaque = true;
    for (size_t i = 3; i < t->_pixels.size(); i += 4)
        if (t->_pixels[i] != 255) {
            t->_opaque = false;
            break;
        }
    t->_uniform = !t->_pixels.empty();
    for (size_t i = 4; i < t->_pixels.size() && t->_uniform; i += 4)
        t->_uniform = std::memcmp(&t->_pixels[i], &t->_pixels[0], 4) == 0;
    return t;
}

std::shared_ptr<Texture> GraphicsDevice::LoadTexture(const std::string& path) {
    if (auto it = _fileCache.find(path); it != _fileCache.end()) return it->second;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        log::Error("cannot load image {0}: {1}", path, IMG_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        log::Error("cannot convert image {0}: {1}", path, SDL_GetError());
        return nullptr;
    }
    std::vector<uint8_t> pixels(size_t(rgba->w) * size_t(rgba->h) * 4);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(rgba->w) * 4,
                    static_cast<uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    size_t(rgba->w) * 4);
    auto t = CreateTexture(rgba->w, rgba->h, pixels.data(), path);
    SDL_FreeSurface(rgba);
    if (t) _fileCache[path] = t;
    return t;
}

std::shared_ptr<Texture> GraphicsDevice::Variant(const std::shared_ptr<Texture>& texture,
                                                 const Material& material) {
    if (!texture || !material.changesPixels() || texture->pixels().empty()) return texture;
    VariantKey key{texture.get(), material.saturation, material.brightness};
    if (auto it = _variants.find(key); it != _variants.end() && it->second.source.lock() == texture)
        return it->second.variant;
    std::vector<uint8_t> px = texture->pixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        float r = px[i] / 255.f, g = px[i + 1] / 255.f, b = px[i + 2] / 255.f;
        float grey = 0.299f * r + 0.587f * g + 0.114f * b;
        r = Lerp(grey, r, material.saturation) + material.brightness;
        g = Lerp(grey, g, material.saturation) + material.brightness;
        b = Lerp(grey, b, material.saturation) + material.brightness;
        px[i] = ToByte(r);
        px[i + 1] = ToByte(g);
        px[i + 2] = ToByte(b);
    }
    auto v =
        CreateTexture(texture->width(), texture->height(), px.data(), texture->name() + "#" + material.name);
    _variants[key] = {texture, v};
    return v;
}

// Drawing ----------------------------------------------------------------------------------------

void GraphicsDevice::Clear(Color c) {
    SDL_SetRenderDrawColor(R(_renderer), ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    SDL_RenderSetClipRect(R(_renderer), nullptr);
    SDL_RenderClear(R(_renderer));
    ApplyClip();
}

void GraphicsDevice::DrawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                   const int* indices, int indexCount, BlendMode blend) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    const Texture* tex = texture ? texture : _white.get();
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
        bool quad = q[3] == q[0] && q[4] == q[2];
        if (quad && CopyQuad(tex, vertices[q[0]], vertices[q[1]], vertices[q[2]], vertices[q[5]], blend))
            continue;
        _pendingIndices.insert(_pendingIndices.end(), q, q + 6);
    }
    _pendingIndices.insert(_pendingIndices.end(), indices + i, indices + indexCount);
    FlushTriangles(tex, blend);
    ++_drawCalls;
}

void GraphicsDevice::FlushTriangles(const Texture* tex, BlendMode blend) {
    if (_pendingIndices.empty()) return;
    auto* native = static_cast<SDL_Texture*>(tex->_native);
    SDL_SetTextureColorMod(native, 255, 255, 255);
    SDL_SetTextureAlphaMod(native, 255);
    SDL_SetTextureBlendMode(native, ToSdl(blend));
    auto* out = reinterpret_cast<SDL_Vertex*>(_scratch.data());
    int count = int(_scratch.size() / sizeof(SDL_Vertex));
    SDL_RenderGeometry(R(_renderer), native, out, count, _pendingIndices.data(), int(_pendingIndices.size()));
}

bool GraphicsDevice::CopyQuad(const Texture* tex, const Vertex& a, const Vertex& b, const Vertex& c,
                              const Vertex& d, BlendMode blend) {
    constexpr float kEps = 0.01f;
    auto same = [](float x, float y) { return std::abs(x - y) < kEps; };
    if (!(a.color == b.color && a.color == c.color && a.color == d.color)) return false;
    // a-b runs horizontally and b-c vertically (or a-b vertically and b-c horizontally).
    bool rowsFirst = same(a.position.y, b.position.y) && same(c.position.y, d.position.y) &&
                     same(a.position.x, d.position.x) && same(b.position.x, c.position.x);
    bool colsFirst = same(a.position.x, b.position.x) && same(c.position.x, d.position.x) &&
                     same(a.position.y, d.position.y) && same(b.position.y, c.position.y);
    if (!rowsFirst && !colsFirst) return false;
    // The texture coordinates must follow the same corners, axis for axis.
    if (rowsFirst && !(same(a.uv.y, b.uv.y) && same(a.uv.x, d.uv.x) && same(b.uv.x, c.uv.x))) return false;
    if (colsFirst && !(same(a.uv.x, b.uv.x) && same(a.uv.y, d.uv.y) && same(b.uv.y, c.uv.y))) return false;
    if (colsFirst) return false;  // a quarter turn: drawn as triangles

    float x0 = a.position.x, x1 = b.position.x, y0 = a.position.y, y1 = d.position.y;
    float u0 = a.uv.x, u1 = b.uv.x, v0 = a.uv.y, v1 = d.uv.y;
    bool flipX = (x1 < x0) != (u1 < u0);
    bool flipY = (y1 < y0) != (v1 < v0);
    SDL_FRect dst{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
    if (dst.w <= 0 || dst.h <= 0) return true;
    float tw = float(tex->_width), th = float(tex->_height);
    float su = std::min(u0, u1) * tw, sv = std::min(v0, v1) * th;
    float sw = std::abs(u1 - u0) * tw, sh = std::abs(v1 - v0) * th;
    int factor = 1;
    const Texture* level = LevelFor(tex, std::min(sw, sh), std::min(dst.w, dst.h), factor);
    // Whole texels inside the level: a region narrower than a texel (a flat-colour quad on the 1 × 1 white
    // texture) still takes the texel it lies in.
    auto span = [](float start, float length, int size, int& outStart, int& outLength) {
        outLength = std::clamp(int(std::lround(length)), 1, size);
        outStart = std::clamp(int(std::lround(start)), 0, size - outLength);
    };
    SDL_Rect src;
    span(su / float(factor), sw / float(factor), level->_width, src.x, src.w);
    span(sv / float(factor), sh / float(factor), level->_height, src.y, src.h);
    auto* native = static_cast<SDL_Texture*>(level->_native);
    Color col = a.color;
    SDL_SetTextureColorMod(native, ToByte(col.r), ToByte(col.g), ToByte(col.b));
    SDL_SetTextureAlphaMod(native, ToByte(col.a));
    // Blending costs the software renderer most of a frame: an opaque part of a texture is copied.
    bool noBlend = blend == BlendMode::Alpha && col.a >= 1 &&
                   (level->_opaque || level->RegionOpaque(src.x, src.y, src.w, src.h));
    SDL_SetTextureBlendMode(native, noBlend ? SDL_BLENDMODE_NONE : ToSdl(blend));
    if (level->_uniform && (blend == BlendMode::Alpha || noBlend)) {
        const uint8_t* p = level->_pixels.data();
        if (p[3] == 0 || col.a <= 0) return true;  // an invisible fill (a touch catcher) draws nothing
        SDL_SetRenderDrawBlendMode(
            R(_renderer), noBlend || (p[3] == 255 && col.a >= 1) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(R(_renderer), uint8_t(p[0] * ToByte(col.r) / 255),
                               uint8_t(p[1] * ToByte(col.g) / 255), uint8_t(p[2] * ToByte(col.b) / 255),
                               uint8_t(p[3] * ToByte(col.a) / 255));
        SDL_RenderFillRectF(R(_renderer), &dst);
        SDL_SetRenderDrawBlendMode(R(_renderer), SDL_BLENDMODE_BLEND);
        return true;
    }
    int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (flip)
        SDL_RenderCopyExF(R(_renderer), native, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
    else
        SDL_RenderCopyF(R(_renderer), native, &src, &dst);
    return true;
}

bool Texture::RegionOpaque(int x, int y, int w, int h) const {
    if (_opaque) return true;
    if (_pixels.empty()) return false;
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = std::min(w, _width - x);
    h = std::min(h, _height - y);
    if (w <= 0 || h <= 0) return false;
    const uint64_t key = (uint64_t(uint16_t(x)) << 48) | (uint64_t(uint16_t(y)) << 32) |
                         (uint64_t(uint16_t(w)) << 16) | uint64_t(uint16_t(h));
    if (auto found = _opaqueRegions.find(key); found != _opaqueRegions.end()) return found->second;
    bool opaque = true;
    for (int row = y; row < y + h && opaque; ++row) {
        const uint8_t* p = _pixels.data() + (size_t(row) * size_t(_width) + size_t(x)) * 4 + 3;
        for (int i = 0; i < w; ++i, p += 4)
            if (*p != 255) {
                opaque = false;
                break;
            }
    }
    _opaqueRegions.emplace(key, opaque);
    return opaque;
}

const Texture* GraphicsDevice::LevelFor(const Texture* tex, float texels, float pixels, int& factor) {
    factor = 1;
    const Texture* at = tex;
    // Halve while the picture would still be drawn at no more than its halved size.
    for (size_t level = 0;
         texels >= 2 * pixels - 0.5f && !at->_pixels.empty() && at->_width >= 2 && at->_height >= 2;
         ++level) {
        if (tex->_levels.size() <= level) {
            int w = at->_width / 2, h = at->_height / 2;
            std::vector<uint8_t> half(size_t(w) * size_t(h) * 4);
            const uint8_t* src = at->_pixels.data();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Alpha-weighted box filter: transparent texels lend no colour to the edge.
                    float sum[4] = {0, 0, 0, 0};
                    for (int k = 0; k < 4; ++k) {
                        const uint8_t* p =
                            src + (size_t(2 * y + k / 2) * size_t(at->_width) + size_t(2 * x + k % 2)) * 4;
                        float alpha = p[3];
                        sum[0] += p[0] * alpha;
                        sum[1] += p[1] * alpha;
                        sum[2] += p[2] * alpha;
                        sum[3] += alpha;
                    }
                    uint8_t* o = half.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                    for (int ch = 0; ch < 3; ++ch) o[ch] = sum[3] > 0 ? uint8_t(sum[ch] / sum[3] + 0.5f) : 0;
                    o[3] = uint8_t(sum[3] / 4 + 0.5f);
                }
            tex->_levels.push_back(
                CreateTexture(w, h, half.data(), tex->_name + "@" + std::to_string(factor * 2)));
            if (!tex->_levels.back()) {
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
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, v, 4, kIndices, 6, blend);
}

void GraphicsDevice::PushClip(Rect r) {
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
    if (!_clips.empty()) _clips.pop_back();
    ApplyClip();
}

void GraphicsDevice::ApplyClip() {
    if (_clips.empty()) {
        SDL_RenderSetClipRect(R(_renderer), nullptr);
        return;
    }
    const Rect& r = _clips.back();
    SDL_Rect rect{int(r.x + 0.5f), int(r.y + 0.5f), int(r.w + 0.5f), int(r.h + 0.5f)};
    if (rect.w <= 0 || rect.h <= 0) rect = {-1, -1, 1, 1};  // an empty clip draws nothing
    SDL_RenderSetClipRect(R(_renderer), &rect);
}

std::vector<uint8_t> GraphicsDevice::ReadPixels() const {
    std::vector<uint8_t> px(size_t(_width) * size_t(_height) * 4);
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
            const auto y = uint8_t((299 * px[i] + 587 * px[i + 1] + 114 * px[i + 2]) / 1000);
            px[i] = px[i + 1] = px[i + 2] = y;
        }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), _width, _height, 32, _width * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log::Error("cannot write {0}: {1}", path, IMG_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

void GraphicsDevice::Present() {
    SDL_RenderPresent(R(_renderer));
    _drawCalls = 0;
}

}  // namespace engine
