#include "engine/audio/Audio.h"

#include <algorithm>
#include <cstdint>

#include "engine/audio/MixerAudio.h"
#include "engine/audio/NullAudio.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"

namespace engine {

Audio& Audio::Get() {
    static Audio audio;
    return audio;
}

Audio::Audio() : backend_(std::make_unique<NullAudio>(kDefaultChannels)), channels_(kDefaultChannels) {}

Audio::~Audio() = default;

bool Audio::Open(Device device, int channels) {
    Close();
    channels = std::max(1, channels);
    channels_.assign(std::size_t(channels), {});
    if (device == Device::Mixer) {
        std::string error;
        if (auto mixer = MixerAudio::Open(channels, error)) {
            backend_ = std::move(mixer);
            device_ = true;
            return true;
        }
        Log::Warning("audio", "no sound device ({0}); playing on silent", error);
    }
    backend_ = std::make_unique<NullAudio>(channels);
    return false;
}

void Audio::Close() {
    StopAll();
    backend_ = std::make_unique<NullAudio>(int(channels_.size()));
    sounds_.clear();
    tracks_.clear();
    unknown_.clear();
    music_.clear();
    device_ = false;
}

int Audio::LoadFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        Log::Debug("audio", "no sounds at {0}; effects stay silent", dir.string());
        return 0;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".wav") files.push_back(entry.path());
    if (ec) {
        Log::Warning("audio", "{0}: cannot list the sounds ({1})", dir.string(), ec.message());
        return 0;
    }
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& file : files) {
        const std::string name = file.stem().string();
        std::string error;
        bool ok = false;
        if (name.rfind("music", 0) == 0) {
            ok = backend_->LoadMusic(name, file, error);
            if (ok) tracks_.insert(name);
        } else {
            WavFile header;
            std::int64_t frames = 0;
            ok = WavFile::Read(file, header, error, true, &frames) &&
                 backend_->LoadSound(name, file, double(frames) / header.sampleRate, error);
            if (ok) sounds_.insert(name);
        }
        if (ok)
            ++loaded;
        else
            Log::Warning("audio", "{0}: {1}; that sound stays silent", file.string(), error);
    }
    return loaded;
}

int Audio::FreeChannel(bool& stole) {
    stole = false;
    int oldest = -1, oldestLoop = -1;
    for (int i = 0; i < int(channels_.size()); ++i) {
        if (!backend_->Playing(i)) return i;
        auto& best = channels_[std::size_t(i)].loop ? oldestLoop : oldest;
        if (best < 0 || channels_[std::size_t(i)].serial < channels_[std::size_t(best)].serial) best = i;
    }
    stole = true;
    int channel = oldest >= 0 ? oldest : oldestLoop;
    backend_->Halt(channel);
    return channel;
}

Voice Audio::Start(std::string_view sound, SoundParams params, bool loop) {
    if (!enabled_) return {};
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) {
        if (unknown_.insert(std::string(sound)).second)
            Log::Warning("audio", "no sound named '{0}'", std::string(sound));
        return {};
    }
    params.volume = std::clamp(params.volume, 0.0f, 1.0f);
    params.pitch = std::clamp(params.pitch, 0.25f, 4.0f);
    params.pan = std::clamp(params.pan, -1.0f, 1.0f);
    bool stole = false;
    int channel = FreeChannel(stole);
    backend_->Start(channel, *it, params, loop);
    std::uint64_t serial = nextSerial_++;
    channels_[std::size_t(channel)] = {serial, loop, *it};
    Record({*it, params, loop, channel, stole});
    return {channel, serial};
}

void Audio::Record(PlayedSound entry) {
    // The older half goes at once, so trimming is rare.
    if (played_.size() >= kRecordLimit)
        played_.erase(played_.begin(), played_.begin() + std::ptrdiff_t(kRecordLimit / 2));
    played_.push_back(std::move(entry));
}

Voice Audio::Play(std::string_view sound, SoundParams params) { return Start(sound, params, false); }

Voice Audio::Loop(std::string_view sound, SoundParams params) { return Start(sound, params, true); }

void Audio::Stop(Voice voice) {
    if (!voice || voice.channel < 0 || voice.channel >= int(channels_.size())) return;
    Channel& c = channels_[std::size_t(voice.channel)];
    if (c.serial != voice.serial) return;  // stolen since
    if (c.loop && backend_->Playing(voice.channel)) Record({c.sound, {}, true, voice.channel, false, true});
    backend_->Halt(voice.channel);
    c.loop = false;
}

void Audio::StopAll() {
    for (int i = 0; i < int(channels_.size()); ++i) {
        if (backend_->Playing(i)) backend_->Halt(i);
        channels_[std::size_t(i)].loop = false;
    }
}

void Audio::PlayMusic(std::string_view track, float fadeInSeconds, float volume) {
    auto it = tracks_.find(track);
    if (it == tracks_.end()) {
        if (unknown_.insert(std::string(track)).second)
            Log::Warning("audio", "no music track named '{0}'", std::string(track));
        return;
    }
    if (music_ == *it) return;
    music_ = *it;
    backend_->StartMusic(music_, std::max(0.0f, fadeInSeconds), std::clamp(volume, 0.0f, 1.0f));
    if (!enabled_) backend_->PauseMusic(true);
}

void Audio::StopMusic(float fadeOutSeconds) {
    if (music_.empty()) return;
    backend_->StopMusic(std::max(0.0f, fadeOutSeconds));
    music_.clear();
}

void Audio::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) StopAll();
    if (!music_.empty()) backend_->PauseMusic(!enabled);
}

void Audio::Update(double seconds) { backend_->Advance(seconds); }

}  // namespace engine
