#include "app/Runner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "app/Registry.h"
#include "save/StowInitializer.h"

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

// The data folder: --data-dir, else FORGEFALL_DATA_DIR, else ./data.
std::filesystem::path DataDir(const Options& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* env = std::getenv("FORGEFALL_DATA_DIR"); env && *env) return env;
    return "data";
}

void LoadData(const Options& o, engine::Scene& scene) {
    const std::filesystem::path dir = DataDir(o);
    if (!std::filesystem::is_directory(dir))
        throw Refusal{dir.string() + ": no data folder here (run from the repository, or pass --data-dir DIR)"};
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    try {
        engine::LoadScene(dir, scene, registry);
    } catch (const engine::DataError& e) {
        throw Refusal{e.what()};
    }
}

int RunHeadless(const Options& o) {
    const std::int64_t limit = FrameLimit(o);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Scene scene;
    scene.Service<engine::InputDevices>();  // devices first in the frame
    scene.Service<engine::PhysicsWorld>();
    LoadData(o, scene);
    for (std::int64_t frame = 0; frame < limit; ++frame) scene.Step(kHeadlessDelta);
    engine::Log::Info("app", "ran {0} frames headless", limit);
    return 0;
}

}  // namespace

// The Delete key clears the saves, as the save bootstrap asks.
void WireKeys() {
    Brindlex::StowVault::StowInitializer::deleteKeyPressed = [] {
        return engine::Input::GetKeyDown(engine::KeyCode::Delete);
    };
}

int Run(const Options& o) {
    try {
        WireKeys();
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
