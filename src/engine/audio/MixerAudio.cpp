/*
 * Plays the facade's numbered channels through SDL2_mixer, whose functions are looked up in the
 * shared library at run time, or linked in on the web. Open brings up the library, SDL's audio
 * subsystem, the device and the channels in that order; the destructor closes the device and then
 * the subsystem. Start asks Pitched for a chunk at the wanted rate, either the loaded one or a
 * resampled copy cached in variants_, and notes it in playing_. DropUnusedVariants reads that note
 * so as not to free a copy that is still sounding.
 */
#include "engine/audio/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/audio/SoundOutput.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;
constexpr int kStepsPerSemitone = 10;
// A threshold for tidying, not a hard cap: copies still sounding are kept, so the map can grow
// past it.
constexpr std::size_t kMaxVariants = 48;

// SDL2_mixer and the format libraries it links (a MIDI synthesiser, four
// decoders, their sound servers' clients: some forty shared objects) are
// loaded by the worker that opens the device, not by the program's start.
// The web build links its port in.
#define FORGEFALL_MIX_FUNCTIONS(X)                                                                   \
    X(OpenAudio) X(CloseAudio) X(QuerySpec) X(AllocateChannels) X(LoadWAV) X(LoadMUS) X(FreeChunk)  \
    X(FreeMusic) X(QuickLoad_RAW) X(PlayChannel) X(HaltChannel) X(Playing) X(Volume) X(SetPanning) \
    X(FadeInMusic) X(FadeOutMusic) X(HaltMusic) X(PauseMusic) X(ResumeMusic) X(VolumeMusic)

#if defined(__EMSCRIPTEN__)
#define MIX(name) Mix_##name
bool LoadMixLibrary(std::string&) { return true; }
#else
// One pointer per listed function, typed from the SDL_mixer header; decltype does not evaluate the
// name, so no link dependency arises. A function added to the list is declared, loaded and checked
// with the rest.
struct MixLibrary {
#define FORGEFALL_MIX_FIELD(name) decltype(&Mix_##name) name = nullptr;
    FORGEFALL_MIX_FUNCTIONS(FORGEFALL_MIX_FIELD)
#undef FORGEFALL_MIX_FIELD
};
MixLibrary gMix;
#define MIX(name) gMix.name

constexpr const char* kMixLibrary = "libSDL2_mixer-2.0.so.0";

// Loads it once; false (with why) when it or one of its functions is missing.
bool LoadMixLibrary(std::string& error) {
    // The outcome is kept for the whole process: after a failure, later calls report the same
    // reason without trying again.
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        // RTLD_NOW resolves the library's symbols here, so a broken dependency fails this call
        // instead of a later one in mid-play.
        void* lib = ::dlopen(kMixLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            failure = why ? why : kMixLibrary;
            return;
        }
        // Filled in locally and copied to gMix only when complete, so gMix never holds a partial
        // set.
        MixLibrary loaded;
        bool complete = true;
#define FORGEFALL_MIX_LOAD(name)                                                                       \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(::dlsym(lib, "Mix_" #name));                \
    if (!loaded.name && complete) {                                                                    \
        failure = std::string(kMixLibrary) + " has no Mix_" #name;                                     \
        complete = false;                                                                              \
    }
        FORGEFALL_MIX_FUNCTIONS(FORGEFALL_MIX_LOAD)
#undef FORGEFALL_MIX_LOAD
        if (complete) gMix = loaded;  // the library stays loaded for the process
    });
    if (!failure.empty()) error = "no SDL2_mixer (" + failure + ")";
    return failure.empty();
}
#endif

// 0.5 gives 64 of 128. The lower clamp matters because SDL_mixer takes a negative volume as a
// query and changes nothing.
int MixVolume(float v) { return std::clamp(int(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }

// While SDL probes its audio drivers, the system's sound libraries print
// their own complaints (ALSA's "Unknown PCM default" on a machine without a
// card) straight to stderr; they are held back so that a missing device is
// the one line the facade logs, with SDL's reason in it.
class QuietStderr {
public:
    QuietStderr() {
        Log::HoldStderr();  // the game's own lines, from any thread, wait meanwhile
        // Text already buffered must go out before the descriptor is redirected.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        // Without a saved copy stderr could not be restored, so it is then left alone.
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        // Flushed while still redirected, so held-back text does not surface afterwards; the log
        // is released only once stderr is back.
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        Log::ReleaseStderr();
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::Open(int channels, std::string& error) {
    if (std::string none = WhyNoSoundOutput(); !none.empty()) {
        error = none;
        return nullptr;
    }
    if (!LoadMixLibrary(error)) return nullptr;
    // Lives until Open returns, on failure too, and affects the whole process; reasons travel in
    // `error`, not through stderr.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (MIX(OpenAudio)(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        // Copied before the subsystem is shut down, which could change SDL's error text. No object
        // exists yet, so its destructor cannot balance the init.
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudio> audio(new MixerAudio());
    int rate = 0, outChannels = 2;
    Uint16 format = 0;
    // The device may open with another channel count than the two requested, and Pitched needs the
    // real one to step through frames.
    MIX(QuerySpec)(&rate, &format, &outChannels);
    audio->deviceChannels_ = std::max(1, outChannels);
    MIX(AllocateChannels)(channels);
    // Start and Halt index this unchecked, so channel numbers must stay within 0 to channels - 1.
    audio->playing_.assign(std::size_t(channels), nullptr);
    return audio;
}

void MixerAudio::EndThread() { SDL_TLSCleanup(); }

MixerAudio::~MixerAudio() {
    // Halting all channels (-1) and the music comes first, so the mixer reads nothing that is
    // about to be freed.
    MIX(HaltChannel)(-1);
    MIX(HaltMusic)();
    for (auto& [name, chunk] : variants_) MIX(FreeChunk)(chunk);
    for (auto& [name, chunk] : chunks_) MIX(FreeChunk)(chunk);
    for (auto& [name, music] : tracks_) MIX(FreeMusic)(music);
    MIX(CloseAudio)();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::LoadSound(const std::string& sound, const std::filesystem::path& file, double,
                           std::string& error) {
    Mix_Chunk* chunk = MIX(LoadWAV)(file.string().c_str());
    if (!chunk) {
        error = SDL_GetError();
        return false;
    }
    // The old chunk goes only after the new one has loaded, so a failed reload keeps the earlier
    // sound.
    if (auto old = chunks_.find(sound); old != chunks_.end()) MIX(FreeChunk)(old->second);
    chunks_[sound] = chunk;
    return true;
}

bool MixerAudio::LoadMusic(const std::string& track, const std::filesystem::path& file, std::string& error) {
    Mix_Music* music = MIX(LoadMUS)(file.string().c_str());
    if (!music) {
        error = SDL_GetError();
        return false;
    }
    if (auto old = tracks_.find(track); old != tracks_.end()) MIX(FreeMusic)(old->second);
    tracks_[track] = music;
    return true;
}

// The chunk returned stays owned by the maps. Null means an unknown sound; if a copy cannot be
// made, the unpitched chunk is returned. Pitch must be above zero, as its logarithm is taken.
Mix_Chunk* MixerAudio::Pitched(const std::string& sound, float pitch) {
    auto base = chunks_.find(sound);
    if (base == chunks_.end()) return nullptr;
    // 120 steps to the octave: pitch 2 is step 120, 1.5 is 70.2 and so step 70, and 1.002 rounds
    // to 0 and needs no copy.
    int step = int(std::lround(12.0 * kStepsPerSemitone * std::log2(double(pitch))));
    if (step == 0) return base->second;
    // The rate below comes from the step, not from `pitch`, so one copy serves every pitch that
    // rounds to it: step 70 plays at about 1.498.
    auto key = std::make_pair(sound, step);
    if (auto it = variants_.find(key); it != variants_.end()) return it->second;
    if (variants_.size() >= kMaxVariants) DropUnusedVariants();

    // The device's format is signed 16-bit, interleaved; resampled frame by frame.
    const double rate = std::exp2(double(step) / (12.0 * kStepsPerSemitone));
    const int ch = deviceChannels_;
    const auto* in = reinterpret_cast<const Sint16*>(base->second->abuf);
    const std::size_t inFrames = base->second->alen / (sizeof(Sint16) * std::size_t(ch));
    // Rate 2 turns 1000 frames into 500, rate 0.5 into 2000.
    const std::size_t outFrames = std::max<std::size_t>(1, std::size_t(double(inFrames) / rate));
    const Uint32 bytes = Uint32(outFrames * std::size_t(ch) * sizeof(Sint16));
    // SDL's allocator, because Mix_FreeChunk will release the buffer with SDL's free.
    auto* out = static_cast<Sint16*>(SDL_malloc(bytes));
    if (!out) return base->second;
    for (std::size_t f = 0; f < outFrames; ++f) {
        double pos = double(f) * rate;
        // At rate 1.5, output frame 3 falls at 4.5 and is the mean of input frames 4 and 5. The
        // clamp on j makes the last frame blend with itself instead of reading past the end.
        std::size_t i = std::min(std::size_t(pos), inFrames - 1);
        std::size_t j = std::min(i + 1, inFrames - 1);
        double t = pos - double(i);
        for (int c = 0; c < ch; ++c)
            out[f * std::size_t(ch) + std::size_t(c)] =
                Sint16(std::lround(in[i * std::size_t(ch) + std::size_t(c)] * (1 - t) +
                                   in[j * std::size_t(ch) + std::size_t(c)] * t));
    }
    // Freed with Mix_FreeChunk, which frees the buffer it was given (allocated = 1).
    Mix_Chunk* chunk = MIX(QuickLoad_RAW)(reinterpret_cast<Uint8*>(out), bytes);
    if (!chunk) {
        SDL_free(out);
        return base->second;
    }
    chunk->allocated = 1;
    chunk->volume = base->second->volume;
    variants_[key] = chunk;
    return chunk;
}

void MixerAudio::DropUnusedVariants() {
    for (auto it = variants_.begin(); it != variants_.end();) {
        bool used = false;
        // playing_ is not cleared when a sound ends by itself, so the mixer is asked as well.
        for (std::size_t c = 0; c < playing_.size(); ++c)
            used = used || (playing_[c] == it->second && MIX(Playing)(int(c)));
        if (used) {
            ++it;
        } else {
            MIX(FreeChunk)(it->second);
            it = variants_.erase(it);
        }
    }
}

void MixerAudio::Start(int channel, const std::string& sound, const SoundParams& params, bool loop) {
    Mix_Chunk* chunk = Pitched(sound, params.pitch);
    if (!chunk) return;
    MIX(Volume)(channel, MixVolume(params.volume));
    // Equal-power pan; centre leaves both sides at full level.
    double angle = (double(params.pan) + 1.0) * M_PI / 4.0;
    // Pan 0 gives 255 on both sides; pan 0.5 gives 138 left and 255 right, so panning only lowers
    // the far side.
    Uint8 left = Uint8(std::lround(255.0 * std::min(1.0, std::cos(angle) * M_SQRT2)));
    Uint8 right = Uint8(std::lround(255.0 * std::min(1.0, std::sin(angle) * M_SQRT2)));
    MIX(SetPanning)(channel, left, right);
    // -1 repeats until halted, 0 plays once. The chunk is noted only if the mixer accepted it.
    if (MIX(PlayChannel)(channel, chunk, loop ? -1 : 0) >= 0) playing_[std::size_t(channel)] = chunk;
}

void MixerAudio::Halt(int channel) {
    MIX(HaltChannel)(channel);
    playing_[std::size_t(channel)] = nullptr;
}

bool MixerAudio::Playing(int channel) const { return MIX(Playing)(channel) != 0; }

void MixerAudio::StartMusic(const std::string& track, float fadeInSeconds, float volume) {
    auto it = tracks_.find(track);
    if (it == tracks_.end()) return;
    MIX(VolumeMusic)(MixVolume(volume));
    // Fades are given in milliseconds, so 1.5 becomes 1500; -1 loops the track.
    MIX(FadeInMusic)(it->second, -1, int(fadeInSeconds * 1000));
}

void MixerAudio::StopMusic(float fadeOutSeconds) {
    if (fadeOutSeconds <= 0)
        MIX(HaltMusic)();
    else
        MIX(FadeOutMusic)(int(fadeOutSeconds * 1000));
}

void MixerAudio::PauseMusic(bool paused) {
    if (paused)
        MIX(PauseMusic)();
    else
        MIX(ResumeMusic)();
}

}  // namespace engine
