#pragma once
// Decoding an image file held in memory (PNG, JPEG, … as SDL_image reads them) into a texture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture;

/// A decoded picture: RGBA bytes, row-major, top row first.
struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// Decodes the encoded bytes into RGBA pixels. Needs no graphics device and may run on any thread.
/// False when the bytes are no picture; `error` (when given) then says why.
bool DecodePicture(const void* data, size_t size, DecodedPicture& out, std::string* error = nullptr);
/// Frees what decoding left for the calling thread (SDL's per-thread error text). Call once, at the end of
/// a thread of its own that has decoded pictures.
void ReleaseDecodingThreadState();

/// A texture of GraphicsDevice::Current() made from the encoded bytes. Returns nullptr when there is no
/// device or the bytes are no picture; `error` (when given) then says why. Main thread.
std::shared_ptr<Texture> CreateTextureFromEncoded(const void* data, size_t size, std::string name,
                                                  std::string* error = nullptr);

}  // namespace engine
