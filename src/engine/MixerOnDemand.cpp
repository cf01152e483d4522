// The SDL_mixer functions the audio calls, forwarded to SDL_mixer loaded on first use (LazyLibrary.h): the
// executable does not link SDL_mixer, so a run without a sound device never loads it nor the decoders and
// synthesiser it brings. Without the library every call fails as SDL_mixer says it fails.
#include <SDL_mixer.h>

#include "engine/LazyLibrary.h"

namespace {

constexpr const char* kMixer = "libSDL2_mixer-2.0.so.0";

// F is written out by hand at each use and has to match the SDL_mixer declaration exactly: the
// lookup goes by a string, so the compiler cannot notice a mismatch.
template <class F>
F Mixer(const char* name) {
    return engine::LibraryFunction<F>(kMixer, name);
}

}  // namespace

extern "C" {

int Mix_Init(int flags) {
    // A function-local static is initialised once, on the first call, even with several threads. A
    // null result is kept too, so the lookup is not repeated later in the run.
    static const auto f = Mixer<int (*)(int)>("Mix_Init");
    return f ? f(flags) : 0;
}

void Mix_Quit(void) {
    static const auto f = Mixer<void (*)()>("Mix_Quit");
    if (f) f();
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkSize) {
    static const auto f = Mixer<int (*)(int, Uint16, int, int)>("Mix_OpenAudio");
    // SDL_SetError always returns -1, so this one expression both records the message and gives
    // the failure code.
    return f ? f(frequency, format, channels, chunkSize) : SDL_SetError("SDL_mixer is not available");
}

int Mix_QuerySpec(int* frequency, Uint16* format, int* channels) {
    static const auto f = Mixer<int (*)(int*, Uint16*, int*)>("Mix_QuerySpec");
    // 0 means the device is not open. The three outputs are left untouched then, so a caller must
    // check the result before reading them.
    return f ? f(frequency, format, channels) : 0;
}

int Mix_AllocateChannels(int count) {
    static const auto f = Mixer<int (*)(int)>("Mix_AllocateChannels");
    return f ? f(count) : 0;
}

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* source, int freeSource) {
    static const auto f = Mixer<Mix_Chunk* (*)(SDL_RWops*, int)>("Mix_LoadWAV_RW");
    if (f) return f(source, freeSource);
    // A nonzero freeSource hands the stream over to this call, even when loading fails. Closing it
    // here keeps that promise; otherwise the stream would leak.
    if (freeSource && source) SDL_RWclose(source);
    SDL_SetError("SDL_mixer is not available");
    return nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
    static const auto f = Mixer<void (*)(Mix_Chunk*)>("Mix_FreeChunk");
    if (f) f(chunk);
}

int Mix_GroupAvailable(int tag) {
    static const auto f = Mixer<int (*)(int)>("Mix_GroupAvailable");
    // -1 says no channel is free; 0 would name a real channel.
    return f ? f(tag) : -1;
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    static const auto f = Mixer<int (*)(int, Mix_Chunk*, int)>("Mix_PlayChannel");
    return f ? f(channel, chunk, loops) : SDL_SetError("SDL_mixer is not available");
}

int Mix_Volume(int channel, int volume) {
    static const auto f = Mixer<int (*)(int, int)>("Mix_Volume");
    return f ? f(channel, volume) : 0;
}

int Mix_HaltChannel(int channel) {
    static const auto f = Mixer<int (*)(int)>("Mix_HaltChannel");
    return f ? f(channel) : 0;
}

void Mix_Pause(int channel) {
    static const auto f = Mixer<void (*)(int)>("Mix_Pause");
    if (f) f(channel);
}

void Mix_Resume(int channel) {
    static const auto f = Mixer<void (*)(int)>("Mix_Resume");
    if (f) f(channel);
}

int Mix_Playing(int channel) {
    static const auto f = Mixer<int (*)(int)>("Mix_Playing");
    // 0 reports nothing playing, so code waiting for a sound to end does not wait forever without
    // the library.
    return f ? f(channel) : 0;
}

void Mix_CloseAudio(void) {
    static const auto f = Mixer<void (*)()>("Mix_CloseAudio");
    if (f) f();
}

}  // extern "C"
