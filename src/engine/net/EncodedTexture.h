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

/// Decodes the encoded bytes into RGBA pixels. Needs no graphics device and may run on any thread once
/// PrepareDecodingThreads has run. False when the bytes are no picture; `error` (when given) then says why.
bool DecodePicture(const void* data, size_t size, DecodedPicture& out, std::string* error = nullptr);
/// Settles what SDL and SDL_image set up lazily, once per process and not safely from two threads at a
/// time, that decoding reaches. Call on the main thread before starting a thread that decodes pictures;
/// cheap after the first call. A lost race there leaves SDL believing the CPU has no SSE2 for the rest of
/// the run, and with that SDL has no audio format conversion: every OGG sound then fails to load.
void PrepareDecodingThreads();
/// Frees what decoding left for the calling thread (SDL's per-thread error text). Call once, at the end of
/// a thread of its own that has decoded pictures.
void ReleaseDecodingThreadState();

/// A texture of GraphicsDevice::Current() made from the encoded bytes. Returns nullptr when there is no
/// device or the bytes are no picture; `error` (when given) then says why. Main thread.
std::shared_ptr<Texture> CreateTextureFromEncoded(const void* data, size_t size, std::string name,
                                                  std::string* error = nullptr);

}  // namespace engine
