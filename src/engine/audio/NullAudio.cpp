/*
 * Keeps a clock instead of making sound: LoadSound notes lengths, Start works out when a channel
 * would end, and Playing compares that with the time Advance has added up.
 */
#include "engine/audio/NullAudio.h"

#include <algorithm>

namespace engine {

NullAudio::NullAudio(int channels) : channels_(std::size_t(std::max(1, channels))) {}

bool NullAudio::LoadSound(const std::string& sound, const std::filesystem::path&, double seconds, std::string&) {
    seconds_[sound] = seconds;
    return true;
}

bool NullAudio::LoadMusic(const std::string&, const std::filesystem::path&, std::string&) { return true; }

void NullAudio::Start(int channel, const std::string& sound, const SoundParams& params, bool loop) {
    auto it = seconds_.find(sound);
    double length = it == seconds_.end() ? 0 : it->second;
    // Length 2 at pitch 0.5, started at 10, ends at 14; the floor keeps pitch 0 from dividing by
    // zero.
    channels_[std::size_t(channel)] = {clock_ + length / std::max(0.01f, params.pitch), loop};
}

void NullAudio::Halt(int channel) { channels_[std::size_t(channel)] = {}; }

bool NullAudio::Playing(int channel) const {
    const Channel& c = channels_[std::size_t(channel)];
    return c.loop || clock_ < c.endsAt;
}

void NullAudio::StartMusic(const std::string&, float, float) {}
void NullAudio::StopMusic(float) {}
void NullAudio::PauseMusic(bool) {}

}  // namespace engine
