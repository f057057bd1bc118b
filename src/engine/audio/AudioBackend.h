// AudioBackend: what the audio facade (Audio.h) asks of a sound device. The
// facade owns the channels, their stealing and the record of what was
// played; a back end only starts, stops and reports on numbered channels and
// streams one music track. Two back ends: MixerAudio (SDL2_mixer, a real
// device) and NullAudio (no device: headless runs, tests, a machine without
// a sound card), each in a file of its own.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

// How one sound is played: volume 0..1, pitch as a playback-rate factor
// (2 = an octave up, shorter), pan from -1 (left) to 1 (right).
struct SoundParams {
    float volume = 1;
    float pitch = 1;
    float pan = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Prepares a sound for playing; false with `error` set when it cannot.
    // `seconds` is its length at pitch 1.
    virtual bool LoadSound(const std::string& sound, const std::filesystem::path& file, double seconds,
                           std::string& error) = 0;
    // Registers a music track, streamed from `file` when played.
    virtual bool LoadMusic(const std::string& track, const std::filesystem::path& file, std::string& error) = 0;
    // Starts `sound` on `channel`, which the facade has made free.
    virtual void Start(int channel, const std::string& sound, const SoundParams& params, bool loop) = 0;
    virtual void Halt(int channel) = 0;
    virtual bool Playing(int channel) const = 0;
    virtual void StartMusic(const std::string& track, float fadeInSeconds, float volume) = 0;
    virtual void StopMusic(float fadeOutSeconds) = 0;
    virtual void PauseMusic(bool paused) = 0;
    // Frame time passes (the null back end keeps its clock with it).
    virtual void Advance(double seconds) { (void)seconds; }
};

}  // namespace engine
