#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/App.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontMeasure.h"
#include "engine/physics/PhysicsWorld.h"
#include "app/GameLinks.h"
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
}

// How many frames to run; -1 for no limit (a window, until it is closed).
std::int64_t FrameLimit(const Options& o) {
    if (o.frames) return *o.frames;
    if (o.seconds && o.headless) return static_cast<std::int64_t>(std::ceil(*o.seconds / kHeadlessDelta));
    if (!o.screenshotFile.empty()) return o.atFrame.value_or(0) + 1;
    if (o.headless) throw Refusal{"--headless: needs --frames N, --seconds S or --autoplay to know when to stop"};
    return -1;
}

engine::platform::Mode ModeOf(const Options& o) {
    using engine::platform::Mode;
    if (!o.headless) return Mode::Window;
    return o.screenshotFile.empty() ? Mode::Headless : Mode::Offscreen;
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

int RunGame(const Options& o) {
    const std::int64_t limit = FrameLimit(o);
    engine::platform::AppConfig config;
    config.mode = ModeOf(o);
    config.dev = o.dev;
    config.saveDir = o.saveDir;
    if (o.headless) config.fixedDelta = kHeadlessDelta;
    engine::ConfigureSdlInputHints();
    engine::platform::App app(config);
    if (!app.Open()) {
        std::fprintf(stderr, "forgefall: could not start the platform (the log above says why)\n");
        return 1;
    }
    engine::UseFontMeasure();

    engine::Scene scene;
    auto& devices = scene.Service<engine::InputDevices>();  // devices first in the frame
    scene.Service<engine::PhysicsWorld>();
    LoadData(o, scene);

    app.onEvent = [&devices](const SDL_Event& e) { engine::HandleSdlEvent(devices, e); };
    engine::DrawList2D ui;
    app.uiSource = [&]() -> const engine::DrawList2D* {
        ui.Clear();
        engine::Canvas::BuildAll(scene, ui);
        return &ui;
    };
    if (!o.screenshotFile.empty()) app.ScreenshotAtFrame(o.screenshotFile, static_cast<long>(o.atFrame.value_or(0)));

    const double maxSeconds = !o.headless && o.seconds ? *o.seconds : -1;
    const long frames = app.Run(scene, static_cast<long>(limit), maxSeconds);
    engine::Log::Info("app", "ran {0} frames", frames);

    if (!o.screenshotFile.empty() && app.screenshotState() != engine::platform::App::ScreenshotState::Written) {
        std::fprintf(stderr, "forgefall: --screenshot: could not write %s (the log above says why)\n",
                     o.screenshotFile.c_str());
        return 1;
    }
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
        InstallGameLinks();
        RefuseUnbuilt(o);
        engine::Random::SetSeed(o.seed);
        return RunGame(o);
    } catch (const Refusal& r) {
        std::fprintf(stderr, "forgefall: %s\n", r.what.c_str());
        return 2;
    }
}

}  // namespace forgefall
