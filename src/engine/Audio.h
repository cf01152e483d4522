#pragma once
// The sound device for the whole app (SDL_mixer): opened once, shared by every audio source, with a
// silent mode for machines without a device and for headless runs.

#include "engine/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// Engine-wide; main thread only. When the device cannot be opened one line is logged and the app runs
/// silent: clips still load (by path, without samples) and every play, stop or volume call does nothing
/// and never fails, so the game behaves the same with or without sound.
class Audio {
public:
    /// Mixer channels: one per sound playing at the same time (the looping music takes one).
    static constexpr int kChannels = 32;

    /// Opens the device; later calls only answer. Returns true when sounds will be heard.
    static bool Open();
    /// A cheap look, before SDL's audio starts, at whether this machine can have a sound device at all:
    /// false on a Linux desktop with no sound card, no sound server and no audio driver asked for, where
    /// starting SDL's audio only costs time (its device watch holds up the exit). True elsewhere.
    static bool DeviceMayExist();
    /// Runs silent from now on, with no device (unless already opened; Close first to switch).
    static void OpenSilent();
    /// Stops every sound, frees the samples of every clip (clips still held elsewhere turn silent) and
    /// closes the device. Open or OpenSilent may follow. Safe to call twice.
    static void Close();
    /// Open or OpenSilent has run (and Close has not since).
    static bool isOpen();
    /// The device is open: sounds are heard.
    static bool audible();

    /// Loads a WAV or OGG file, cached by path (opening the device first if nothing has yet). A missing
    /// or undecodable file is logged and gives nullptr.
    static std::shared_ptr<AudioClip> LoadClip(const std::string& path);

private:
    friend class AudioSource;

    /// One sound started on a channel. A voice stays valid until its channel is given to another
    /// sound, so a source never controls a channel it no longer owns.
    struct Voice {
        int channel = -1;
        uint64_t serial = 0;
    };
    /// Starts `clip` on a free channel at `volume` (0..1), `loops` extra times (-1: forever). Returns an
    /// empty voice when silent, without samples or without a free channel.
    static Voice Play(const AudioClip& clip, int loops, float volume);
    static bool Owns(const Voice& voice);
    static bool IsPlaying(const Voice& voice);
    static bool IsPaused(const Voice& voice);
    static void Stop(const Voice& voice);
    static void Pause(const Voice& voice);
    static void Resume(const Voice& voice);
    static void SetVolume(const Voice& voice, float volume);
};

}  // namespace engine
