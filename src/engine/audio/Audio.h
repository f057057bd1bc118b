// Audio: sound effects and one music track, played by name.
//
// Depends on SDL2_mixer for the real device (MixerAudio.h); everything else
// is the null back end (NullAudio.h), which plays nothing but keeps time.
//
// Contract:
// - `Open(Device::Mixer)` asks SDL for a sound device; when there is none (no
//   sound card, a container) it logs one line and carries on with the null
//   back end, so the game plays on silent. `Open(Device::Null)` never touches
//   SDL (headless runs, tests). Close before SDL itself is shut down.
// - `OpenInBackground(dir)` is `Open(Device::Mixer)` and `LoadFolder(dir)` in
//   one, with the slow half on a worker thread: SDL's driver probing takes a
//   tenth of a second on a machine without sound, and the first frame must
//   not wait for it. The sounds' names and lengths are read at once; until
//   the device answers the null back end stands in (effects are recorded,
//   silent) and `Update` moves over to the device once it is ready, starting
//   the music asked for meanwhile. Close waits for the worker. Call it after
//   SDL is initialised (its subsystem counts are not thread-safe). Where
//   there are no threads (the web) it opens at once.
// - `LoadFolder(dir)` registers every `*.wav` of `dir` by its file name
//   without the extension; names starting with "music" are music tracks,
//   streamed when played, the rest are effects decoded at load. A file that
//   cannot be read is logged and skipped; a folder that is not there is
//   no sounds at all (a data folder may have none). Loading is the only slow call: do
//   it at start, never mid-level.
// - `Play` starts an effect on one of a fixed number of channels and returns
//   at once (never blocking a frame). When every channel is busy the one
//   started longest ago is stopped for it (oldest-first stealing); a looped
//   sound is stolen last. Pitch is a rate factor (1.5 plays faster and
//   higher); volume 0..1; pan -1..1. An unknown name logs once and plays
//   nothing.
// - `Loop` plays an effect until `Stop(voice)`; a voice that has been stolen
//   or has ended is ignored by `Stop`.
// - One music track at a time, looped, with fade-in and fade-out in seconds.
// - `SetEnabled(false)` is the player's sound switch: every effect stops,
//   the music pauses, and `Play` does nothing until it is switched back on,
//   when the music resumes.
// - Every effect started, and every loop stopped, is recorded (`played()`),
//   on either back end, so tests can read which cues the game gave, in
//   order, with their parameters. The record keeps the latest
//   `kRecordLimit` entries at the most, so a long session does not grow it.
// - Main thread only, like the rest of the engine (the worker above touches
//   only its own device until it is handed over).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// A started effect; compares false once it can no longer be stopped.
struct Voice {
    int channel = -1;
    std::uint64_t serial = 0;
    explicit operator bool() const { return serial != 0; }
};

struct PlayedSound {
    std::string name;
    SoundParams params;
    bool loop = false;
    int channel = -1;
    bool stole = false;  // another sound was stopped to make room
    bool stop = false;   // not a start: the loop on `channel` was stopped by Stop
};

class Audio {
public:
    enum class Device { Null, Mixer };
    static constexpr int kDefaultChannels = 16;
    static constexpr std::size_t kRecordLimit = 8192;

    // The game's one audio device.
    static Audio& Get();

    // Opens the device asked for, falling back to the null back end; true
    // when a real device is open. Closes what was open first.
    bool Open(Device device, int channels = kDefaultChannels);
    // Stops everything and drops the sounds; back to an unopened null device.
    void Close();
    // Number of sounds and tracks registered from `dir`.
    int LoadFolder(const std::filesystem::path& dir);
    // Number of sounds and tracks registered from `dir`; the device follows.
    int OpenInBackground(const std::filesystem::path& dir, int channels = kDefaultChannels);
    // A device asked for in the background has not answered yet.
    bool opening() const { return opening_ != nullptr; }

    Voice Play(std::string_view sound, SoundParams params = {});
    Voice Loop(std::string_view sound, SoundParams params = {});
    void Stop(Voice voice);
    void StopAll();

    void PlayMusic(std::string_view track, float fadeInSeconds = 1.0f, float volume = 1.0f);
    void StopMusic(float fadeOutSeconds = 1.0f);
    // The track playing (or paused by the switch); empty when none.
    const std::string& music() const { return music_; }

    void SetEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // Once a frame: frame time passes for the back end (and a device opened
    // in the background is taken over once it is ready).
    void Update(double seconds);

    bool HasSound(std::string_view sound) const { return sounds_.count(std::string(sound)) != 0; }
    bool hasDevice() const { return device_; }
    const char* backendName() const { return backend_->name(); }
    int channels() const { return int(channels_.size()); }

    const std::vector<PlayedSound>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

private:
    struct SoundFile {
        std::string name;
        std::filesystem::path path;
        double seconds = 0;  // effects only
        bool music = false;
    };
    struct Opening;
    // The folder's sound files in name order, their headers read; a listing
    // that fails is logged and gives none.
    static std::vector<SoundFile> ListFolder(const std::filesystem::path& dir);
    // Loads `files` into `backend`; the names of those that failed, each logged.
    static std::vector<std::string> LoadFiles(AudioBackend& backend, const std::vector<SoundFile>& files);
    int Register(const std::vector<SoundFile>& files, const std::vector<std::string>& failed);
    // Takes over the device opened in the background once it answers; with
    // `wait`, waits for it.
    void Adopt(bool wait);
    void Record(PlayedSound entry);
    Voice Start(std::string_view sound, SoundParams params, bool loop);
    int FreeChannel(bool& stole);

    struct Channel {
        std::uint64_t serial = 0;  // 0: never used
        bool loop = false;
        std::string sound;
    };
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<Opening> opening_;
    std::vector<Channel> channels_;
    std::set<std::string, std::less<>> sounds_;
    std::set<std::string, std::less<>> tracks_;
    std::set<std::string, std::less<>> unknown_;  // names already logged
    std::vector<PlayedSound> played_;
    std::string music_;
    float musicVolume_ = 1;
    float musicFadeIn_ = 1;
    std::uint64_t nextSerial_ = 1;
    bool enabled_ = true;
    bool device_ = false;
};

}  // namespace engine
