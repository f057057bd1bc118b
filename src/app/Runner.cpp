#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#if !defined(__EMSCRIPTEN__)
#include <thread>
#endif
#include <utility>

#include "app/Autoplay.h"
#include "app/DataChecks.h"
#include "app/DataReload.h"
#include "app/DesktopKeys.h"
#include "app/DevMenu.h"
#include "app/FrameTimes.h"
#include "app/Registry.h"
#include "app/Replay.h"
#include "economy/CurrencyController.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/input/SdlInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontMeasure.h"
#include "effects/AttractableParticleSystem.h"
#include "effects/Fireworks.h"
#include "flow/GameManager.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "grid/PlayerController.h"
#include "input/InputController.h"
#include "save/StowInitializer.h"
#include "save/StowPuller.h"
#include "ui/SaveNotice.h"
#include "util/DeveloperMenu.h"

namespace forgefall {
namespace {

// A request the program cannot serve: printed as one line, exit code 2.
struct Refusal {
    // Holds the message without the program's name, which Run puts in front.
    std::string what;
};

// How many frames to run; -1 for no limit (a window, until it is closed).
std::int64_t FrameLimit(const Options& o) {
    // The first rule that applies wins, so an explicit --frames overrides the seconds, the
    // screenshot frame and a recording's length.
    if (o.frames) return *o.frames;
    // Rounded up, so a part of a step still gets a whole frame. In a window the seconds are not
    // turned into frames but passed to app.Run as a time limit.
    if (o.seconds && o.headless) return static_cast<std::int64_t>(std::ceil(*o.seconds / kHeadlessDelta));
    // Frame numbers start at 0: a screenshot at frame 10 takes 11 frames, and without --at-frame
    // one frame is enough.
    if (!o.screenshotFile.empty()) return o.atFrame.value_or(0) + 1;
    // A replay ends with its recording, the bot after its levels.
    if (!o.replayFile.empty() || (o.autoplay && o.levels)) return -1;
    if (o.headless && o.autoplay)
        throw Refusal{"--headless --autoplay: needs --levels N, --frames N or --seconds S to know when to stop"};
    // A headless run has no window to close, so one without any stopping rule is refused rather
    // than left running forever.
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
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("FORGEFALL_DATA_DIR"); env && *env) return env;
    return "data";
}

// "ranges[1].prefab" as a JSON pointer tail: "/ranges/1/prefab".
std::string AsPointer(std::string_view path) {
    std::string out = "/";
    for (char c : path) {
        if (c == '[' || c == '.')
            out += '/';
        else if (c != ']')
            out += c;
    }
    return out;
}

// A problem of a level template ("Level 5: gridItems: 3 item cells...") as
// one line in the template's own file, at the pointer of the field it names
// (the merge data's own fields at the merge data's place), or "" when the
// template did not come from data.
std::string AtTemplate(const engine::Scene& scene, Level& level, const std::string& problem) {
    const auto* origins = scene.FindService<engine::DataOrigins>();
    const auto* origin = origins ? origins->Find(level) : nullptr;
    if (!origin) return {};
    std::string_view rest = problem;
    const std::string prefix = level.gameObject().name + ": ";
    if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
    auto token = [&rest]() -> std::string_view {
        const auto colon = rest.find(": ");
        if (colon == std::string_view::npos) return {};
        std::string_view t = rest.substr(0, colon);
        rest.remove_prefix(colon + 2);
        return t;
    };
    std::string_view field = token();
    if (field.empty()) return origin->file + ": " + origin->pointer + ": " + std::string(rest);
    if (field == "mergeQueueData" && level.MergeQueueData()) {
        if (const auto* data = origins->Find(*level.MergeQueueData())) {
            std::string_view inner = rest;
            std::string_view innerField = token();
            if (!innerField.empty())
                return data->file + ": " + data->pointer + AsPointer(innerField) + ": " +
                       std::string(rest);
            rest = inner;
        }
    }
    return origin->file + ": " + origin->pointer + AsPointer(field) + ": " + std::string(rest);
}

void LoadData(const std::filesystem::path& dir, engine::Scene& scene, const engine::ComponentRegistry& registry) {
    if (!std::filesystem::is_directory(dir))
        throw Refusal{dir.string() + ": no data folder here (run from the repository, or pass --data-dir DIR)"};
    try {
        engine::LoadScene(dir, scene, registry);
    } catch (const engine::DataError& e) {
        throw Refusal{e.what()};
    }
}

// What the loader cannot see field by field (whole levels, ladders,
// rewards), checked before anything wakes.
void CheckData(const std::filesystem::path& dir, engine::Scene& scene) {
    const std::string where = (dir / "scene.json").string();
    for (LevelsGenerator* g : scene.FindObjectsOfType<LevelsGenerator>()) {
        for (const auto* list : {&g->startingLevelPrefabs, &g->randomLevelPrefabs})
            for (const engine::Ref<Level>& ref : *list)
                if (Level* level = ref.Get())
                    for (const std::string& p : level->Validate())
                        if (std::string line = AtTemplate(scene, *level, p); !line.empty())
                            throw Refusal{line};
        for (const std::string& p : g->Validate()) throw Refusal{where + ": LevelsGenerator: " + p};
    }
    for (CurrencyController* c : scene.FindObjectsOfType<CurrencyController>()) {
        const auto* origins = scene.FindService<engine::DataOrigins>();
        const auto* origin = origins ? origins->Find(*c) : nullptr;
        for (const std::string& p : c->Validate()) {
            // "levelReward: min is -1; ..." at the field's pointer.
            const auto colon = p.find(": ");
            if (origin && colon != std::string::npos)
                throw Refusal{origin->file + ": " + origin->pointer +
                              AsPointer(std::string_view(p).substr(0, colon)) + p.substr(colon)};
            throw Refusal{where + ": CurrencyController: " + p};
        }
    }
    for (Fireworks* f : scene.FindObjectsOfType<Fireworks>())
        for (const std::string& p : f->Validate()) throw Refusal{where + ": Fireworks: " + p};
    for (AttractableParticleSystem* a : scene.FindObjectsOfType<AttractableParticleSystem>())
        for (const std::string& p : a->Validate())
            throw Refusal{where + ": AttractableParticleSystem: " + p};
    if (std::optional<std::string> problem = FindDataProblem(scene)) throw Refusal{*problem};
    // The singletons the game runs on: none of them would leave it frozen or
    // unsaved, two would fight over the same play.
    auto one = [&](const char* type, std::size_t count) {
        if (count != 1)
            throw Refusal{where + ": the scene needs exactly one " + type + " component, and has " +
                          std::to_string(count)};
    };
    one("StowInitializer",
        scene.FindObjectsOfType<Brindlex::StowVault::StowInitializer>(true).size());
    one("StowPuller", scene.FindObjectsOfType<Brindlex::StowVault::StowPuller>(true).size());
    one("GameManager", scene.FindObjectsOfType<GameManager>(true).size());
    one("LevelController", scene.FindObjectsOfType<LevelController>(true).size());
    one("LevelsGenerator", scene.FindObjectsOfType<LevelsGenerator>(true).size());
    one("PlayerController", scene.FindObjectsOfType<PlayerController>(true).size());
    one("InputController", scene.FindObjectsOfType<InputController>(true).size());
}

// Every renderer's mesh of the scene and of its templates built on the
// loader's thread, so the first frame (and the first level, a template's
// copy) finds them made.
void PrepareMeshes(engine::Scene& scene) {
    for (engine::MeshRenderer* r : scene.FindObjectsOfType<engine::MeshRenderer>(true)) r->PrepareMesh();
}

// Runs `work` on a worker thread while the caller goes on (at once where
// there are no threads: the web); Finish waits and rethrows what it threw.
// Leaving early (the platform failed) waits for it too.
class StartupLoad {
public:
    explicit StartupLoad(std::function<void()> work) {
#if defined(__EMSCRIPTEN__)
        Guard(work);
#else
        worker_ = std::thread([this, work = std::move(work)] { Guard(work); });
#endif
    }
    ~StartupLoad() { Join(); }
    StartupLoad(const StartupLoad&) = delete;
    StartupLoad& operator=(const StartupLoad&) = delete;
    void Finish() {
        Join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void Guard(const std::function<void()>& work) {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    void Join() {
#if !defined(__EMSCRIPTEN__)
        if (worker_.joinable()) worker_.join();
#endif
    }
#if !defined(__EMSCRIPTEN__)
    std::thread worker_;
#endif
    std::exception_ptr failure_;
};

// Holds the scene's wake-ups until Release. Without it (leaving on an
// error) the scene goes with them unwoken, as a failed start should.
class HeldWakes {
public:
    explicit HeldWakes(engine::Scene& scene) : scene_(scene) { scene_.BeginAwakeBatch(); }
    void Release() { scene_.EndAwakeBatch(); }

private:
    engine::Scene& scene_;
};

// The recording to replay, with its seed checked against --seed.
std::optional<Recording> ReadReplay(const Options& o) {
    // An empty result means that no replay was asked for; a recording that cannot be read throws
    // instead.
    if (o.replayFile.empty()) return std::nullopt;
    std::string error;
    std::optional<Recording> recording = LoadRecording(o.replayFile, error);
    if (!recording) throw Refusal{"--replay: " + error};
    // Compared only when --seed was typed. Otherwise o.seed is just the default and the
    // recording's seed is used without complaint.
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

// A save folder must be a folder: a file there would only fail every write.
void CheckSaveDir(const Options& o) {
    if (o.saveDir.empty()) return;
    std::error_code ec;
    auto status = std::filesystem::status(o.saveDir, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        throw Refusal{"--save-dir: " + o.saveDir + " is not a folder"};
}

int RunGame(const Options& o, const RunExtras& extras) {
    const std::int64_t limit = FrameLimit(o);
    CheckSaveDir(o);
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
    // Closed after the scene has gone, before the platform shuts SDL down.
    struct CloseAudio {
        ~CloseAudio() { engine::Audio::Get().Close(); }
    } closeAudio;
    engine::UseFontMeasure();
    engine::Scene scene;
    auto& devices = scene.Service<engine::InputDevices>();  // devices first in the frame
    scene.Service<engine::PhysicsWorld>();
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    // The data loads and is checked while the platform makes its window and
    // GL context (the two long waits before the first frame); the components
    // wake here, once the platform is up, as they did when loading came
    // after it. Loading maps and unmaps no files, which the platform's page
    // release (while the loader may still run) relies on.
    HeldWakes wakeWhenOpen(scene);
    StartupLoad loading([&, dir = DataDir(o)] {
        LoadData(dir, scene, registry);
        CheckData(dir, scene);
        PrepareMeshes(scene);
    });
    if (!app.Open()) {
        std::fprintf(stderr, "forgefall: could not start the platform (the log above says why)\n");
        return 1;
    }
    // Sound where SDL runs (a window, offscreen), its device found while the
    // game starts; a headless run has none.
    engine::Audio& audio = engine::Audio::Get();
    if (app.mode() == engine::platform::Mode::Headless) {
        audio.Open(engine::Audio::Device::Null);
        audio.LoadFolder(DataDir(o) / "audio");
    } else {
        audio.OpenInBackground(DataDir(o) / "audio");
    }
    loading.Finish();
    wakeWhenOpen.Release();
    scene.CreateGameObject("SaveNotice").AddComponent<SaveNotice>();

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
    DeveloperMenu* devMenu = nullptr;
    if (o.dev)
        devMenu = &AddDeveloperMenu(scene, [&recorder](std::string_view action) {
            if (recorder) recorder->Action(action);
        });
    const DesktopKeys keys(scene, o.dev, devMenu);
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

int Run(const Options& o, const RunExtras& extras) {
    try {
        int code = RunGame(o, extras);
        // The scene is gone, so its last write has been tried.
        if (const std::string& unsaved = Brindlex::StowVault::StowInitializer::UnsavedAtExit();
            !unsaved.empty()) {
            std::fprintf(stderr, "forgefall: the latest progress was not saved: %s\n",
                         unsaved.c_str());
            if (code == 0) code = 1;
        }
        return code;
    } catch (const Refusal& r) {
        std::fprintf(stderr, "forgefall: %s\n", r.what.c_str());
        return 2;
    }
}

}  // namespace forgefall
