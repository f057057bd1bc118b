// What playing a sound costs the frame that asks for it: on the null device
// with every channel busy (each play steals), and on SDL2_mixer (SDL's dummy
// driver) at pitch 1, at a pitch whose resampled copy is kept, and at a new
// pitch each time (the first join of a longer drag than any before).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "engine/audio/Audio.h"

namespace {

std::filesystem::path Sounds() {
    const char* data = std::getenv("FORGEFALL_DATA_DIR");
    return std::filesystem::path(data ? data : "data") / "audio";
}

void BM_PlayNullStealing(benchmark::State& state) {
    engine::Audio& audio = engine::Audio::Get();
    audio.Open(engine::Audio::Device::Null);
    audio.LoadFolder(Sounds());
    for (int i = 0; i < audio.channels(); ++i) audio.Loop("melt");
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio.Play("hit", {0.6f, 1.0f, 0.0f}));
        if (audio.played().size() > 4096) audio.ClearPlayed();
    }
    audio.Close();
}
BENCHMARK(BM_PlayNullStealing);

void BM_PlayMixer(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Audio& audio = engine::Audio::Get();
    if (!audio.Open(engine::Audio::Device::Mixer)) {
        state.SkipWithError("no SDL audio device");
        return;
    }
    audio.LoadFolder(Sounds());
    const int mode = static_cast<int>(state.range(0));
    int n = 0;
    for (auto _ : state) {
        // 0: pitch 1; 1: one kept pitch; 2: a pitch step not played before.
        const float pitch = mode == 0 ? 1.0f : mode == 1 ? 1.5f : 1.0f + 0.0061f * float(1 + (n++ % 100));
        benchmark::DoNotOptimize(audio.Play("join", {0.7f, pitch, 0.2f}));
        if (audio.played().size() > 4096) audio.ClearPlayed();
    }
    audio.Close();
}
BENCHMARK(BM_PlayMixer)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
