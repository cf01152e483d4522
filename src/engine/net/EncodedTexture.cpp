#include "engine/net/EncodedTexture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <vector>

#include "engine/GraphicsDevice.h"

namespace engine {

bool DecodePicture(const void* data, size_t size, DecodedPicture& out, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // SDL takes the length as an int, so a larger size must be refused before the cast below.
    if (size == 0 || size > size_t(INT32_MAX)) return fail("no picture data");
    SDL_RWops* source = SDL_RWFromConstMem(data, int(size));
    // The 1 makes IMG_Load_RW close the source, on failure too.
    SDL_Surface* decoded = source ? IMG_Load_RW(source, 1) : nullptr;
    if (!decoded) return fail(IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return fail(SDL_GetError());
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
    // Rows are copied one by one because SDL may pad them: pitch can exceed width * 4, while the
    // output has no gaps.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.rgba.data() + size_t(y) * size_t(rgba->w) * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    size_t(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

void PrepareDecodingThreads() {
    // SDL works out the CPU's features on their first query (a surface's pixel allocation and the choice
    // of blitter both ask), filling its cache step by step without a lock: asked here first, the cache
    // is complete before another thread can read it or write it again.
    SDL_HasSSE2();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

void ReleaseDecodingThreadState() {
    SDL_TLSCleanup();
}

std::shared_ptr<Texture> CreateTextureFromEncoded(const void* data, size_t size, std::string name,
                                                  std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Texture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return fail("no graphics device");
    DecodedPicture picture;
    // DecodePicture has already filled `error` here.
    if (!DecodePicture(data, size, picture, error)) return nullptr;
    std::shared_ptr<Texture> texture =
        device->CreateTexture(picture.width, picture.height, picture.rgba.data(), std::move(name));
    if (!texture) return fail("cannot create texture");
    return texture;
}

}  // namespace engine
