// MixerAudio: the back end on SDL2_mixer. It opens SDL's audio subsystem and
// a 44.1 kHz stereo 16-bit device with a 1024-frame buffer (about 23 ms, the
// usual trade of latency against underruns on phones), one mixer channel per
// facade channel, and decodes every effect once at load into the device's
// format. SDL_mixer has no pitch control, so a pitched effect is resampled
// (linear interpolation) on first use and kept per pitch step of 1/10
// semitone; variants no channel plays are dropped once too many are kept.
// The music track is streamed from its file by SDL_mixer's decoder.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerAudio : public AudioBackend {
public:
    // Null, with `error` set, when no device can be opened.
    static std::unique_ptr<MixerAudio> Open(int channels, std::string& error);
    // Frees what SDL keeps for the calling thread (its last error's text),
    // which it frees by itself only for threads it made: a worker that used
    // SDL calls it before it ends.
    static void EndThread();
    ~MixerAudio() override;

    const char* name() const override { return "SDL2_mixer"; }
    bool LoadSound(const std::string& sound, const std::filesystem::path& file, double seconds,
                   std::string& error) override;
    bool LoadMusic(const std::string& track, const std::filesystem::path& file, std::string& error) override;
    void Start(int channel, const std::string& sound, const SoundParams& params, bool loop) override;
    void Halt(int channel) override;
    bool Playing(int channel) const override;
    void StartMusic(const std::string& track, float fadeInSeconds, float volume) override;
    void StopMusic(float fadeOutSeconds) override;
    void PauseMusic(bool paused) override;

private:
    MixerAudio() = default;
    Mix_Chunk* Pitched(const std::string& sound, float pitch);
    void DropUnusedVariants();

    int deviceChannels_ = 2;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::pair<std::string, int>, Mix_Chunk*> variants_;  // by pitch step
    std::vector<Mix_Chunk*> playing_;                              // per channel
    std::map<std::string, Mix_Music*> tracks_;
};

}  // namespace engine
