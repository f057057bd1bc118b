#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/Audio.h"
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
#include "app/Autoplay.h"
#include "app/DataReload.h"
#include "app/DevMenu.h"
#include "app/FrameTimes.h"
#include "app/Registry.h"
#include "economy/CurrencyController.h"
#include "effects/AttractableParticleSystem.h"
#include "effects/Fireworks.h"
#include "flow/LevelsGenerator.h"
#include "app/Replay.h"
#include "save/StowInitializer.h"

namespace forgefall {
namespace {

// A request the program cannot serve: printed as one line, exit code 2.
struct Refusal {
    std::string what;
};

// How many frames to run; -1 for no limit (a window, until it is closed).
std::int64_t FrameLimit(const Options& o) {
    if (o.frames) return *o.frames;
    if (o.seconds && o.headless) return static_cast<std::int64_t>(std::ceil(*o.seconds / kHeadlessDelta));
    if (!o.screenshotFile.empty()) return o.atFrame.value_or(0) + 1;
    // A replay ends with its recording, the bot after its levels.
    if (!o.replayFile.empty() || (o.autoplay && o.levels)) return -1;
    if (o.headless && o.autoplay)
        throw Refusal{"--headless --autoplay: needs --levels N, --frames N or --seconds S to know when to stop"};
    if (o.headless) throw Refusal{"--headless: needs --frames N, --seconds S, --autoplay --levels N or --replay FILE to know when to stop"};
    return -1;
}

engine::platform::Mode ModeOf(const Options& o) {
    using engine::platform::Mode;
    if (!o.headless) return Mode::Window;
    // Frame times of the null renderer would time nothing that is drawn.
    return o.screenshotFile.empty() && o.frameTimesFile.empty() ? Mode::Headless : Mode::Offscreen;
}

// The data folder: --data-dir, else FORGEFALL_DATA_DIR, else ./data.
std::filesystem::path DataDir(const Options& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* env = std::getenv("FORGEFALL_DATA_DIR"); env && *env) return env;
    return "data";
}

void LoadData(const Options& o, engine::Scene& scene, const engine::ComponentRegistry& registry) {
    const std::filesystem::path dir = DataDir(o);
    if (!std::filesystem::is_directory(dir))
        throw Refusal{dir.string() + ": no data folder here (run from the repository, or pass --data-dir DIR)"};
    try {
        engine::LoadScene(dir, scene, registry);
    } catch (const engine::DataError& e) {
        throw Refusal{e.what()};
    }
    // What the loader cannot see field by field: whole levels, ladders, rewards.
    const std::string where = (dir / "scene.json").string();
    for (LevelsGenerator* g : scene.FindObjectsOfType<LevelsGenerator>())
        for (const std::string& p : g->Validate()) throw Refusal{where + ": LevelsGenerator: " + p};
    for (CurrencyController* c : scene.FindObjectsOfType<CurrencyController>())
        for (const std::string& p : c->Validate()) throw Refusal{where + ": CurrencyController: " + p};
    for (Fireworks* f : scene.FindObjectsOfType<Fireworks>())
        for (const std::string& p : f->Validate()) throw Refusal{where + ": Fireworks: " + p};
    for (AttractableParticleSystem* a : scene.FindObjectsOfType<AttractableParticleSystem>())
        for (const std::string& p : a->Validate()) throw Refusal{where + ": AttractableParticleSystem: " + p};
}

// The recording to replay, with its seed checked against --seed.
std::optional<Recording> ReadReplay(const Options& o) {
    if (o.replayFile.empty()) return std::nullopt;
    std::string error;
    std::optional<Recording> recording = LoadRecording(o.replayFile, error);
    if (!recording) throw Refusal{"--replay: " + error};
    if (o.seedGiven && o.seed != recording->seed)
        throw Refusal{"--replay: " + o.replayFile + " was recorded with --seed " + std::to_string(recording->seed) +
                      ", not " + std::to_string(o.seed) + "; leave --seed out to use the recording's"};
    // Its positions are pixels of the screen it was made on.
    if (o.sizeGiven && (o.width != recording->width || o.height != recording->height))
        throw Refusal{"--replay: " + o.replayFile + " was recorded on a " + std::to_string(recording->width) + "x" +
                      std::to_string(recording->height) + " screen, not " + std::to_string(o.width) + "x" +
                      std::to_string(o.height) + "; leave --size out to use the recording's"};
    return recording;
}

int RunGame(const Options& o, const RunExtras& extras) {
    const std::int64_t limit = FrameLimit(o);
    std::optional<Recording> recording = ReadReplay(o);
    engine::Random::SetSeed(recording ? recording->seed : o.seed);
    engine::platform::AppConfig config;
    config.mode = ModeOf(o);
    config.dev = o.dev;
    config.width = recording ? recording->width : o.width;
    config.height = recording ? recording->height : o.height;
    config.saveDir = o.saveDir;
    if (o.headless) config.fixedDelta = kHeadlessDelta;
    config.gatherHeadless = false;  // nothing is shown, so nothing is gathered
    // A recording made on a fixed step replays on that step, in a window too.
    if (recording && recording->delta > 0) config.fixedDelta = recording->delta;
    engine::ConfigureSdlInputHints();
    // Refused before the window opens, so the refusal is the only line.
    std::unique_ptr<FrameTimesFile> frameTimes;
    if (!o.frameTimesFile.empty()) {
        frameTimes = std::make_unique<FrameTimesFile>(o.frameTimesFile);
        if (!frameTimes->ok()) throw Refusal{"--frame-times: cannot write " + o.frameTimesFile};
    }
    engine::platform::App app(config);
    if (!app.Open()) {
        std::fprintf(stderr, "forgefall: could not start the platform (the log above says why)\n");
        return 1;
    }
    engine::UseFontMeasure();
    // Sound where SDL runs (a window, offscreen); a headless run has none.
    // Closed before the platform shuts SDL down, after the scene has gone.
    engine::Audio& audio = engine::Audio::Get();
    audio.Open(app.mode() == engine::platform::Mode::Headless ? engine::Audio::Device::Null
                                                              : engine::Audio::Device::Mixer);
    struct CloseAudio {
        ~CloseAudio() { engine::Audio::Get().Close(); }
    } closeAudio;

    engine::Scene scene;
    auto& devices = scene.Service<engine::InputDevices>();  // devices first in the frame
    scene.Service<engine::PhysicsWorld>();
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    LoadData(o, scene, registry);
    audio.LoadFolder(DataDir(o) / "audio");

    app.onEvent = [&devices](const SDL_Event& e) { engine::HandleSdlEvent(devices, e); };
    engine::DrawList2D ui;
    app.uiSource = [&]() -> const engine::DrawList2D* {
        ui.Clear();
        engine::Canvas::BuildAll(scene, ui);
        return &ui;
    };
    if (!o.screenshotFile.empty()) app.ScreenshotAtFrame(o.screenshotFile, static_cast<long>(o.atFrame.value_or(0)));

    // Input of the frame is recorded before the bot or the replay act on it.
    std::unique_ptr<InputRecorder> recorder;
    if (!o.recordFile.empty()) {
        recorder = std::make_unique<InputRecorder>(scene, devices, o.recordFile, o.seed, config.fixedDelta,
                                                   config.width, config.height);
        if (!recorder->ok()) throw Refusal{"--record: cannot write " + o.recordFile};
    }
    auto print = [&extras](const LevelResult& r) {
        if (extras.print)
            extras.print(FormatResult(r));
        else
            std::printf("%s\n", FormatResult(r).c_str());
        // As it happens, for a person watching a windowed run.
        std::fflush(stdout);
    };
    std::unique_ptr<Autoplay> bot;
    if (o.autoplay) {
        Autoplay::Options bo;
        bo.levels = o.levels.value_or(-1);
        ApplyAutoplayStyle(o.autoplayStyle, bo);
        if (extras.strategy) bo.strategy = extras.strategy;
        bo.onResult = print;
        bo.onAction = [&recorder](std::string_view action) {
            if (recorder) recorder->Action(action);
        };
        bo.onDone = [&app] { app.RequestQuit(); };
        bot = std::make_unique<Autoplay>(scene, devices, std::move(bo));
    }
    if (frameTimes)
        app.onFrameTimed = [&frameTimes, &scene](long frame, double cpu, double present) {
            frameTimes->Add(frame, cpu, present, LevelPhase(scene));
        };
    if (o.dev)
        AddDeveloperMenu(scene, [&recorder](std::string_view action) {
            if (recorder) recorder->Action(action);
        });
    // Edits of the data folder show in the running game.
    std::unique_ptr<DataReload> reload;
    if (o.dev) reload = std::make_unique<DataReload>(scene, registry, DataDir(o));
    std::unique_ptr<LevelReport> report;
    std::unique_ptr<InputReplay> replay;
    if (recording) {
        report = std::make_unique<LevelReport>(print);
        replay = std::make_unique<InputReplay>(scene, devices, std::move(*recording), [&app] { app.RequestQuit(); });
    }

    const int testHook =
        extras.everyFrame ? scene.AddHook(engine::Phase::Input, [&] { extras.everyFrame(scene); }) : -1;
    const double maxSeconds = !o.headless && o.seconds ? *o.seconds : -1;
    const long frames = app.Run(scene, static_cast<long>(limit), maxSeconds);
    engine::Log::Info("app", "ran {0} frames", frames);
    if (testHook >= 0) scene.RemoveHook(testHook);
    if (report) report->Flush();
    if (bot) bot->Flush();
    if (recorder && !recorder->Finish(frames)) {
        std::fprintf(stderr, "forgefall: --record: could not write %s\n", o.recordFile.c_str());
        return 1;
    }
    if (frameTimes && !frameTimes->Finish()) {
        std::fprintf(stderr, "forgefall: --frame-times: could not write %s\n", o.frameTimesFile.c_str());
        return 1;
    }
    if (replay && replay->refused() > 0)
        std::fprintf(stderr, "forgefall: --replay: %d recorded actions were refused; the game went another way\n",
                     replay->refused());
    if (bot && !bot->stuck().empty()) {
        std::fprintf(stderr, "forgefall: --autoplay: stuck: %s\n", bot->stuck().c_str());
        return 1;
    }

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

int Run(const Options& o, const RunExtras& extras) {
    try {
        WireKeys();
        return RunGame(o, extras);
    } catch (const Refusal& r) {
        std::fprintf(stderr, "forgefall: %s\n", r.what.c_str());
        return 2;
    }
}

}  // namespace forgefall
