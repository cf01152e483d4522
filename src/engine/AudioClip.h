#pragma once
// A sound loaded from a WAV or OGG file, ready to play on a mixer channel.

#include <string>

namespace engine {

/// Made only by `Audio::LoadClip`, which caches clips by path; held through shared_ptr because every
/// source playing a sound shares the one loaded copy. A clip loaded while the app runs silent, or kept
/// after `Audio::Close`, has no samples and plays as silence.
class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// The file name without folder and extension ("click" for "sounds/click.ogg").
    const std::string& name() const { return _name; }
    const std::string& path() const { return _path; }
    /// Seconds of sound; 0 without samples.
    float length() const { return _length; }
    bool hasSamples() const { return _chunk != nullptr; }

private:
    friend class Audio;
    AudioClip() = default;
    void FreeSamples();

    std::string _name;
    std::string _path;
    float _length = 0;
    void* _chunk = nullptr;  // Mix_Chunk*
};

}  // namespace engine
