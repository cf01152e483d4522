#pragma once
// Decoding an image file held in memory (PNG, JPEG, … as SDL_image reads them) into a texture.

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class Texture;

/// A texture of GraphicsDevice::Current() made from the encoded bytes. Returns nullptr when there is no
/// device or the bytes are no picture; `error` (when given) then says why. Main thread.
std::shared_ptr<Texture> CreateTextureFromEncoded(const void* data, size_t size, std::string name,
                                                  std::string* error = nullptr);

}  // namespace engine
