/*
 * Keeps one process-wide mixer state: a device that is closed, silent or open, a cache of clips by
 * path, and a serial number for each channel. Loading a clip opens a device that is still closed.
 * Playing takes a free channel, stamps it with a fresh serial and hands both back as a voice.
 * Later calls on a voice compare its serial with the channel's first, so a voice whose channel has
 * gone to another sound has no effect. Closing frees the samples before the mixer stops and leaves
 * the state ready for another opening.
 */
#include "engine/Audio.h"

#include "engine/Log.h"
#include "engine/Math.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace engine {

namespace {
// Silent also records a failed opening, so Open does not try the device again until Close has run.
enum class DeviceState { Closed, Silent, Open };

struct AudioState {
    DeviceState device = DeviceState::Closed;
    bool ownsSubsystem = false;  // SDL's audio subsystem was started here and is stopped on Close
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
    // Serial of the last voice started on each channel. 0 means none, since the first voice gets
    // 1.
    std::array<uint64_t, Audio::kChannels> channelSerial{};
    std::array<bool, Audio::kChannels> channelPaused{};  // see IsPaused
    // Close does not reset this, so a voice kept from before a Close cannot match one started
    // after reopening.
    uint64_t nextSerial = 0;
};

// Never destroyed: clips must not free their samples after SDL has shut down at exit.
AudioState& State() {
    static AudioState* state = new AudioState();
    return *state;
}

// Maps 0..1 to the mixer's 0..128, rounding to the nearest step: 0.5 gives 64, and 1.7 is clamped
// to 128.
int MixerVolume(float volume) {
    return int(std::lround(Clamp01(volume) * MIX_MAX_VOLUME));
}

// Works from the opened device's format, to which SDL_mixer converts samples on loading. With
// 16-bit stereo at 44100 Hz a frame is 4 bytes, so 176400 bytes last 1 second. Gives 0 when the
// format cannot be queried.
float SecondsOf(const Mix_Chunk& chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0;
    int bytesPerFrame = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return bytesPerFrame > 0 ? float(chunk.alen) / float(bytesPerFrame) / float(frequency) : 0;
}
}  // namespace

bool Audio::DeviceMayExist() {
#if defined(__linux__) && !defined(__ANDROID__)
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER") || set("PIPEWIRE_REMOTE")) return true;
    // With an error code passed in, a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec) || std::filesystem::exists("/dev/dsp", ec)) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::filesystem::path dir = runtime;
        if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
            std::filesystem::exists(dir / "pipewire-0", ec))
            return true;
    }
    return std::filesystem::exists("/run/pulse/native", ec) ||
           std::filesystem::exists("/var/run/pulse/native", ec);
#else
    return true;
#endif
}

bool Audio::Open() {
    AudioState& s = State();
    if (s.device != DeviceState::Closed) return s.device == DeviceState::Open;
    // Set before anything is tried, so each early return below leaves the app silent rather than
    // closed.
    s.device = DeviceState::Silent;
    // The probe is skipped when SDL's audio already runs, as its start-up cost has then been paid.
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !DeviceMayExist()) {
        log::Warn("no audio device (no sound card or sound server); running silent");
        return false;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::Warn("no audio device ({0}); running silent", SDL_GetError());
            return false;
        }
        s.ownsSubsystem = true;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::Warn("no audio device ({0}); running silent", Mix_GetError());
        // Stops the subsystem only if it was started here; another user of SDL audio keeps it.
        if (s.ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.ownsSubsystem = false;
        return false;
    }
    // Missing OGG support is only logged: the device still opens and WAV files can play.
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        log::Warn("OGG sounds unavailable: {0}", Mix_GetError());
    Mix_AllocateChannels(kChannels);
    s.channelSerial.fill(0);
    s.device = DeviceState::Open;
    return true;
}

void Audio::OpenSilent() {
    AudioState& s = State();
    if (s.device == DeviceState::Closed) s.device = DeviceState::Silent;
}

void Audio::Close() {
    AudioState& s = State();
    if (s.device == DeviceState::Open) {
        // Order matters: sounds stop before their samples are freed, and samples are freed while
        // the mixer is still open. FreeSamples also clears the pointer, so a clip still held
        // elsewhere does not free its chunk a second time when it is destroyed.
        Mix_HaltChannel(-1);
        for (auto& [path, clip] : s.clips) clip->FreeSamples();
        Mix_CloseAudio();
        Mix_Quit();
        if (s.ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s.ownsSubsystem = false;
    // Emptied in silent mode too. Otherwise clips cached without samples would stay mute after a
    // later Open.
    s.clips.clear();
    s.channelSerial.fill(0);
    s.device = DeviceState::Closed;
}

bool Audio::isOpen() {
    return State().device != DeviceState::Closed;
}
bool Audio::audible() {
    return State().device == DeviceState::Open;
}

std::shared_ptr<AudioClip> Audio::LoadClip(const std::string& path) {
    AudioState& s = State();
    if (s.device == DeviceState::Closed) Open();
    // Only successful loads are cached, so a path that failed is tried again on the next call.
    if (auto it = s.clips.find(path); it != s.clips.end()) return it->second;

    std::error_code ec;
    // Checked in silent mode as well, so a missing file gives nullptr with or without a device.
    if (!std::filesystem::is_regular_file(path, ec)) {
        log::Error("cannot load sound {0}: no such file", path);
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_path = path;
    clip->_name = std::filesystem::path(path).stem().string();
    if (s.device == DeviceState::Open) {
        // The stream is closed here: SDL_mixer 2.6 does not free it itself when the format is unknown.
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
        Mix_Chunk* chunk = file ? Mix_LoadWAV_RW(file, 0) : nullptr;
        if (file) SDL_RWclose(file);
        if (!chunk) {
            log::Error("cannot load sound {0}: {1}", path, Mix_GetError());
            return nullptr;
        }
        clip->_chunk = chunk;
        clip->_length = SecondsOf(*chunk);
    }
    s.clips[path] = clip;
    return clip;
}

// Voices ------------------------------------------------------------------------------------------

Audio::Voice Audio::Play(const AudioClip& clip, int loops, float volume) {
    AudioState& s = State();
    if (s.device != DeviceState::Open || !clip._chunk) return {};
    // Gives a channel that is not in use, or -1 when all are busy; a playing sound is never cut
    // off to make room.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0 || channel >= kChannels) {
        log::Warn("no free sound channel for {0}", clip.name());
        return {};
    }
    Mix_Volume(channel, MixerVolume(volume));  // before starting, so no sample sounds at an old volume
    if (Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(clip._chunk), loops) < 0) {
        log::Warn("cannot play {0}: {1}", clip.name(), Mix_GetError());
        return {};
    }
    // Stamped only once the sound has started. Overwriting the serial is what ends the previous
    // voice's hold on this channel.
    s.channelSerial[size_t(channel)] = ++s.nextSerial;
    // Clears a flag left by an earlier sound that was stopped while paused.
    s.channelPaused[size_t(channel)] = false;
    return {channel, s.nextSerial};
}

bool Audio::Owns(const Voice& voice) {
    AudioState& s = State();
    // The range check must come before the array lookup, because an empty voice has channel -1.
    return s.device == DeviceState::Open && voice.channel >= 0 && voice.channel < kChannels &&
           s.channelSerial[size_t(voice.channel)] == voice.serial;
}

bool Audio::IsPlaying(const Voice& voice) {
    // Owning is not enough: a finished sound's voice still owns its channel until the next Play
    // there.
    return Owns(voice) && Mix_Playing(voice.channel) != 0;
}

// SDL_mixer marks a paused channel with the tick count of the pause, so a pause in the first millisecond
// after SDL started reads as not paused; the pause is tracked here instead.
bool Audio::IsPaused(const Voice& voice) {
    return IsPlaying(voice) && State().channelPaused[size_t(voice.channel)];
}

void Audio::Stop(const Voice& voice) {
    if (Owns(voice)) Mix_HaltChannel(voice.channel);
}

void Audio::Pause(const Voice& voice) {
    if (!Owns(voice)) return;
    Mix_Pause(voice.channel);
    State().channelPaused[size_t(voice.channel)] = true;
}

void Audio::Resume(const Voice& voice) {
    if (!Owns(voice)) return;
    Mix_Resume(voice.channel);
    State().channelPaused[size_t(voice.channel)] = false;
}

void Audio::SetVolume(const Voice& voice, float volume) {
    if (Owns(voice)) Mix_Volume(voice.channel, MixerVolume(volume));
}

}  // namespace engine
