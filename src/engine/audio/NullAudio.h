// NullAudio: the back end without a device. It plays nothing but keeps time:
// a channel counts as playing for the sound's length divided by its pitch (a
// loop until halted), so channel stealing behaves as on a real device and a
// headless run is deterministic. Nothing is decoded: a sound's length comes
// from its file header.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class NullAudio : public AudioBackend {
public:
    explicit NullAudio(int channels);
    const char* name() const override { return "null"; }
    bool LoadSound(const std::string& sound, const std::filesystem::path& file, double seconds,
                   std::string& error) override;
    bool LoadMusic(const std::string& track, const std::filesystem::path& file, std::string& error) override;
    void Start(int channel, const std::string& sound, const SoundParams& params, bool loop) override;
    void Halt(int channel) override;
    bool Playing(int channel) const override;
    void StartMusic(const std::string& track, float fadeInSeconds, float volume) override;
    void StopMusic(float fadeOutSeconds) override;
    void PauseMusic(bool paused) override;
    void Advance(double seconds) override { clock_ += seconds; }

private:
    struct Channel {
        double endsAt = -1;
        bool loop = false;
    };
    std::map<std::string, double> seconds_;
    std::vector<Channel> channels_;
    double clock_ = 0;
};

}  // namespace engine
