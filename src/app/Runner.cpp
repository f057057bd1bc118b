#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace forgefall {
namespace {

// A request the program cannot serve: printed as one line, exit code 2.
struct Refusal {
    std::string what;
};

void RefuseUnbuilt(const Options& o) {
    if (o.autoplay) throw Refusal{"--autoplay: the autoplay bot is not built yet"};
    if (!o.recordFile.empty()) throw Refusal{"--record: input recording is not built yet"};
    if (!o.replayFile.empty()) throw Refusal{"--replay: input replay is not built yet"};
    if (!o.screenshotFile.empty()) throw Refusal{"--screenshot: offscreen rendering is not built yet"};
    if (!o.headless) throw Refusal{"the window is not built yet; run with --headless --frames N"};
}

std::int64_t FrameLimit(const Options& o) {
    if (o.frames) return *o.frames;
    if (o.seconds) return static_cast<std::int64_t>(std::ceil(*o.seconds / kHeadlessDelta));
    if (!o.screenshotFile.empty()) return o.atFrame.value_or(0) + 1;
    throw Refusal{"--headless: needs --frames N, --seconds S or --autoplay to know when to stop"};
}

int RunHeadless(const Options& o) {
    const std::int64_t limit = FrameLimit(o);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Scene scene;
    for (std::int64_t frame = 0; frame < limit; ++frame) scene.Step(kHeadlessDelta);
    engine::Log::Info("app", "ran {0} frames headless", limit);
    return 0;
}

}  // namespace

int Run(const Options& o) {
    try {
        RefuseUnbuilt(o);
        engine::Random::SetSeed(o.seed);
        if (!o.saveDir.empty()) engine::Application::SetPersistentDataPath(o.saveDir);
        return RunHeadless(o);
    } catch (const Refusal& r) {
        std::fprintf(stderr, "forgefall: %s\n", r.what.c_str());
        return 2;
    }
}

}  // namespace forgefall
