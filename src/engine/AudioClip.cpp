/*
 * Frees a clip's mixer samples on Audio::Close or destruction; the cleared pointer makes a repeat
 * harmless.
 */
#include "engine/AudioClip.h"

#include <SDL_mixer.h>

namespace engine {

AudioClip::~AudioClip() {
    FreeSamples();
}

void AudioClip::FreeSamples() {
    if (_chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(_chunk));
    _chunk = nullptr;
    _length = 0;
}

}  // namespace engine
