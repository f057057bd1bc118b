/*
 * Plays named sounds and music through a back end that can be swapped while running, with a silent
 * one standing in when there is no device. OpenInBackground starts on the silent back end while a
 * worker opens the device and decodes the files; Update polls through Adopt, which joins the
 * worker, swaps the back end and restarts the current music. Loading fills sounds_ and tracks_,
 * and playing looks names up there. Each started sound takes a channel and returns a voice, whose
 * serial shows whether that channel is still its own.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#if !defined(__EMSCRIPTEN__)
#include <thread>
#endif

#include "engine/audio/MixerAudio.h"
#include "engine/audio/NullAudio.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"

namespace engine {

Audio& Audio::Get() {
    static Audio audio;
    return audio;
}

// The device being opened on a worker thread, and the sounds it decodes
// once it is open. The worker owns the results until `done`; the main thread
// reads them only after joining.
struct Audio::Opening {
#if !defined(__EMSCRIPTEN__)
    std::thread worker;
#endif
    std::unique_ptr<MixerAudio> mixer;
    std::string error;
    std::vector<std::string> failed;
    // Atomic because Adopt polls it while the worker may still be running.
    std::atomic<bool> done{false};

    void Run(int channels, const std::vector<SoundFile>& files) {
        mixer = MixerAudio::Open(channels, error);
        if (mixer) failed = LoadFiles(*mixer, files);
#if !defined(__EMSCRIPTEN__)
        MixerAudio::EndThread();  // this is the worker
#endif
        // Set last, so once Adopt sees it the results are complete and the join hardly waits.
        done = true;
    }
    void Join() {
#if !defined(__EMSCRIPTEN__)
        if (worker.joinable()) worker.join();
#endif
    }
};

// The back end and channels_ are given the same channel count wherever either is replaced, because
// one index addresses both.
Audio::Audio() : backend_(std::make_unique<NullAudio>(kDefaultChannels)), channels_(kDefaultChannels) {}

// Defaulted after Opening's definition, since deleting through its unique_ptr needs the complete
// type.
Audio::~Audio() = default;

// Returns true only when a real device is open. Close has dropped all names by then, so sounds
// must be loaded again afterwards. At least one channel is kept, which FreeChannel relies on.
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

int Audio::OpenInBackground(const std::filesystem::path& dir, int channels) {
    Close();
    channels = std::max(1, channels);
    channels_.assign(std::size_t(channels), {});
    backend_ = std::make_unique<NullAudio>(channels);
    std::vector<SoundFile> files = ListFolder(dir);
    // Registering with the silent back end first makes the names playable at once; Adopt later
    // drops those the device could not decode, so the returned count can turn out too high.
    int registered = Register(files, LoadFiles(*backend_, files));
    opening_ = std::make_unique<Opening>();
#if defined(__EMSCRIPTEN__)
    // Without threads the open and the decoding run right here, and the result is adopted before
    // returning.
    opening_->Run(channels, files);
    Adopt(true);
#else
    // The raw pointer stays valid because opening_ is released only after Adopt has joined the
    // worker. The file list moves into the thread, which outlives this call.
    opening_->worker = std::thread([o = opening_.get(), channels, files = std::move(files)] { o->Run(channels, files); });
#endif
    return registered;
}

// With wait set it blocks until the worker is finished; otherwise it returns at once unless the
// results are ready. Without a device the silent back end simply stays in place.
void Audio::Adopt(bool wait) {
    if (!opening_ || (!wait && !opening_->done)) return;
    opening_->Join();
    std::unique_ptr<Opening> o = std::move(opening_);
    if (!o->mixer) {
        Log::Warning("audio", "no sound device ({0}); playing on silent", o->error);
        return;
    }
    // What the null back end played meanwhile has ended, as far as the
    // device is concerned; what the device could not decode is not a sound.
    for (const std::string& name : o->failed) {
        sounds_.erase(name);
        tracks_.erase(name);
    }
    backend_ = std::move(o->mixer);
    device_ = true;
    // Loops begun on the silent back end are not started again on the device, so their marks go.
    for (Channel& c : channels_) c.loop = false;
    if (!music_.empty()) {
        if (tracks_.count(music_)) {
            // The track starts from its beginning with the fade and volume PlayMusic was given, as
            // nothing of it was heard so far. With sound disabled it is paused straight away,
            // ready for SetEnabled.
            backend_->StartMusic(music_, musicFadeIn_, musicVolume_);
            if (!enabled_) backend_->PauseMusic(true);
        } else {
            music_.clear();
        }
    }
}

void Audio::Close() {
    Adopt(true);  // a run shorter than the probe still says there was no device
    StopAll();
    backend_ = std::make_unique<NullAudio>(int(channels_.size()));
    sounds_.clear();
    tracks_.clear();
    // Forgetting the reported names lets a missing sound be logged again after the next open.
    unknown_.clear();
    music_.clear();
    device_ = false;
}

std::vector<Audio::SoundFile> Audio::ListFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        Log::Debug("audio", "no sounds at {0}; effects stay silent", dir.string());
        return {};
    }
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".wav") paths.push_back(entry.path());
    if (ec) {
        Log::Warning("audio", "{0}: cannot list the sounds ({1})", dir.string(), ec.message());
        return {};
    }
    // Directory order is unspecified; sorting makes loading and its log messages come in the same
    // order each time.
    std::sort(paths.begin(), paths.end());
    std::vector<SoundFile> files;
    for (const auto& path : paths) {
        SoundFile f{path.stem().string(), path};
        // Searching backwards from position 0 tests only the start of the name: "music_menu" is a
        // track, "menu_music" an effect.
        f.music = f.name.rfind("music", 0) == 0;
        if (!f.music) {
            WavFile header;
            std::int64_t frames = 0;
            std::string error;
            if (!WavFile::Read(path, header, error, true, &frames)) {
                Log::Warning("audio", "{0}: {1}; that sound stays silent", path.string(), error);
                continue;
            }
            // The length follows from the frame count: 22050 frames at 44100 per second last 0.5
            // s.
            f.seconds = double(frames) / header.sampleRate;
        }
        files.push_back(std::move(f));
    }
    return files;
}

// One bad file does not stop the rest. Only the arguments are used, because the worker runs this
// on its own mixer while the main thread goes on using the Audio object.
std::vector<std::string> Audio::LoadFiles(AudioBackend& backend, const std::vector<SoundFile>& files) {
    std::vector<std::string> failed;
    for (const SoundFile& f : files) {
        std::string error;
        bool ok = f.music ? backend.LoadMusic(f.name, f.path, error) : backend.LoadSound(f.name, f.path, f.seconds, error);
        if (!ok) {
            Log::Warning("audio", "{0}: {1}; that sound stays silent", f.path.string(), error);
            failed.push_back(f.name);
        }
    }
    return failed;
}

int Audio::Register(const std::vector<SoundFile>& files, const std::vector<std::string>& failed) {
    int registered = 0;
    for (const SoundFile& f : files) {
        if (std::find(failed.begin(), failed.end(), f.name) != failed.end()) continue;
        (f.music ? tracks_ : sounds_).insert(f.name);
        ++registered;
    }
    return registered;
}

int Audio::LoadFolder(const std::filesystem::path& dir) {
    std::vector<SoundFile> files = ListFolder(dir);
    return Register(files, LoadFiles(*backend_, files));
}

// Prefers a free channel, then the oldest one-shot, and takes the oldest loop only when every
// channel loops. With a loop of serial 7 and one-shots of 9 and 8 all playing, the one-shot with
// serial 8 is halted.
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
        // The insert succeeds only the first time, so a missing sound requested every frame is
        // logged once.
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
    // The counter is not reset by Close, so a voice from before a reopen cannot match a later
    // sound.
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
    // The range check covers voices kept from before a reopen with fewer channels.
    if (!voice || voice.channel < 0 || voice.channel >= int(channels_.size())) return;
    Channel& c = channels_[std::size_t(voice.channel)];
    if (c.serial != voice.serial) return;  // stolen since
    // Only a loop still playing leaves a stop entry. It has to be recorded before the halt, after
    // which the channel no longer counts as playing.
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
    // Asking for the current track again does not restart it, and a new volume or fade is ignored
    // too.
    if (music_ == *it) return;
    music_ = *it;
    // Kept so that Adopt can start the track again on the device.
    musicFadeIn_ = std::max(0.0f, fadeInSeconds);
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->StartMusic(music_, std::max(0.0f, fadeInSeconds), std::clamp(volume, 0.0f, 1.0f));
    if (!enabled_) backend_->PauseMusic(true);
}

void Audio::StopMusic(float fadeOutSeconds) {
    if (music_.empty()) return;
    backend_->StopMusic(std::max(0.0f, fadeOutSeconds));
    // Cleared while the fade-out may still be running, so the same track can be requested again at
    // once.
    music_.clear();
}

void Audio::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling ends effects and loops for good, while music is only paused and resumes on
    // enabling.
    if (!enabled) StopAll();
    if (!music_.empty()) backend_->PauseMusic(!enabled);
}

void Audio::Update(double seconds) {
    // Done before advancing, so a freshly opened device is already the one advanced in this call.
    Adopt(false);
    backend_->Advance(seconds);
}

}  // namespace engine
