// The save file's codec on the game's default save, and the platform's
// serializer on the same dictionary in the same run. Budget: encode + decode
// at least 20 times faster than the platform's.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>

#include "save/nrbf/Codec.h"

namespace sv = Brindlex::StowVault;

namespace {

sv::SaveDictionary DefaultSave() {
    sv::SaveDictionary d;
    d.Set("CurrentLevel", sv::Value(1));
    d.Set("currentLevelsIndex", sv::Value(0));
    d.Set("GoldAmount", sv::Value(std::uint64_t{0}));
    d.Set("GemsAmount", sv::Value(std::uint64_t{0}));
    d.Set("currentThemeIndex", sv::Value(0));
    d.Set("isVibroEnabled", sv::Value(true));
    d.Set("StowCommitTimestamp", sv::Value(12.5f));
    return d;
}

void BM_EncodeDefaultSave(benchmark::State& state) {
    const sv::SaveDictionary d = DefaultSave();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        sv::nrbf::EncodeTo(d, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeDefaultSave);

void BM_DecodeDefaultSave(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = sv::nrbf::Encode(DefaultSave());
    for (auto _ : state) {
        sv::SaveDictionary d = sv::nrbf::Decode(bytes);
        benchmark::DoNotOptimize(d.Count());
    }
}
BENCHMARK(BM_DecodeDefaultSave);

void BM_EncodeDecodeDefaultSave(benchmark::State& state) {
    const sv::SaveDictionary d = DefaultSave();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        sv::nrbf::EncodeTo(d, out);
        sv::SaveDictionary back = sv::nrbf::Decode(out);
        benchmark::DoNotOptimize(back.Count());
    }
}
BENCHMARK(BM_EncodeDecodeDefaultSave);

#ifdef STOW_PEER
// The peer times 15 runs of N encodes and N decodes and prints the medians in
// nanoseconds; each reported iteration is one encode plus one decode.
void BM_PlatformEncodeDecodeDefaultSave(benchmark::State& state) {
    std::string cmd = std::string("'") + STOW_MONO + "' '" + STOW_PEER + "' bench 5000";
    FILE* p = popen(cmd.c_str(), "r");
    double encode = 0, decode = 0;
    if (p) {
        char name[32];
        double v;
        while (fscanf(p, "%31s %lf", name, &v) == 2) (std::string(name) == "encode_ns" ? encode : decode) = v;
        pclose(p);
    }
    if (encode <= 0 || decode <= 0) {
        state.SkipWithError("the Mono peer did not run");
        return;
    }
    for (auto _ : state) state.SetIterationTime((encode + decode) * 1e-9);
    state.counters["encode_ns"] = encode;
    state.counters["decode_ns"] = decode;
}
BENCHMARK(BM_PlatformEncodeDecodeDefaultSave)->UseManualTime()->Iterations(1);
#endif

}  // namespace
