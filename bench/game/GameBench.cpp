// The game on its shipped data, measured as a player meets it:
//   - one headless frame while a fused item falls through the blocks (melting,
//     tweens, physics), the scene built as the program builds it and the
//     drag injected as pointer input at the screen points of the items;
//   - the same frame rendered offscreen at 540x960 on the software rasteriser;
//   - a whole level played by the bot, as game seconds per wall second;
//   - the program's start to its first rendered frame, and its peak resident
//     memory over two autoplayed levels (child processes of the real binary).
// Each frame benchmark runs a fixed number of frames once and reports the
// median and 95th percentile of its own samples as counters, since building
// the scene again for every repetition would dwarf the frames.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Registry.h"
#include "app/Runner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Loader.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontMeasure.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/Grid.h"
#include "grid/ICellItem.h"
#include "grid/PlayerController.h"
#include "grid/MergeQueueData.h"
#include "items/Block.h"
#include "items/Item.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kSource = FORGEFALL_SOURCE_DIR;
const fs::path kData = kSource / "data";

// A save folder of this process's own, so a run starts from a fresh save and
// never touches the user's.
const fs::path& ScratchRoot() {
    // Removed at exit with whatever a failed run left in it.
    static const struct Root {
        fs::path path = fs::temp_directory_path() / ("forgefall-bench-" + std::to_string(::getpid()));
        ~Root() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } root;
    return root.path;
}

fs::path Scratch(const std::string& what) {
    const fs::path dir = ScratchRoot() / what;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void UseOffscreenDriver() { ::setenv("SDL_VIDEODRIVER", "offscreen", 0); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Median and 95th percentile of the samples, in `unit`s per second (1e6: µs).
void ReportSamples(benchmark::State& state, std::vector<double> samples, double unit, const std::string& suffix) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * double(samples.size() - 1))] * unit; };
    state.counters["median_" + suffix] = at(0.5);
    state.counters["p95_" + suffix] = at(0.95);
}

// [SECTION] The scene as the program builds it

// The few lines of the program's own setup (its runner keeps them private):
// platform, input devices first in the frame, physics, the data with the
// game's registry, the links between the game's modules.
struct Game {
    fs::path saveDir;
    engine::platform::App app;
    engine::Scene scene;
    engine::InputDevices* devices = nullptr;
    engine::DrawList2D ui;
    std::string error;

    static engine::platform::AppConfig Config(engine::platform::Mode mode, const fs::path& save) {
        engine::platform::AppConfig config;
        config.mode = mode;
        config.saveDir = save.string();
        config.fixedDelta = forgefall::kHeadlessDelta;
        config.gatherHeadless = false;
        return config;
    }

    explicit Game(engine::platform::Mode mode)
        : saveDir(Scratch(mode == engine::platform::Mode::Headless ? "headless" : "offscreen")),
          app(Config(mode, saveDir)) {
        UseOffscreenDriver();
        engine::Random::SetSeed(0);
        engine::ConfigureSdlInputHints();
        if (!app.Open()) {
            error = "the platform did not open";
            return;
        }
        engine::UseFontMeasure();
        devices = &scene.Service<engine::InputDevices>();
        scene.Service<engine::PhysicsWorld>();
        engine::ComponentRegistry registry;
        forgefall::RegisterComponents(registry);
        try {
            engine::LoadScene(kData, scene, registry);
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        app.onEvent = [this](const SDL_Event& e) { engine::HandleSdlEvent(*devices, e); };
        app.uiSource = [this]() -> const engine::DrawList2D* {
            ui.Clear();
            engine::Canvas::BuildAll(scene, ui);
            return &ui;
        };
    }
    ~Game() { fs::remove_all(saveDir); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
};

// [SECTION] A player that keeps an item falling

// Drags over a few neighbouring items whenever the board is ready, and moves
// the game on when a level ends (the buttons' own calls), so frames with a
// falling item come again and again. It acts between frames: what it injects
// is applied in the next frame's input phase, as a finger's would be.
class Player {
public:
    explicit Player(Game& game) : game_(game) {
        merged_ = ::PlayerController::MergeQueue::OnMerged.Subscribe([this](IMergeable& item) { item_ = dynamic_cast<::Item*>(&item); });
        died_ = ::Item::OnDestroyed.Subscribe([this](::Item& item) {
            if (item_ == &item) item_ = nullptr;
        });
    }
    ~Player() {
        ::PlayerController::MergeQueue::OnMerged.Unsubscribe(merged_);
        ::Item::OnDestroyed.Unsubscribe(died_);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool Falling() const { return item_ && !item_->IsDestroyed() && item_->CurrentState() == ::Item::State::Fall; }

    // Plays untimed frames until a merged item falls; false when none does in
    // `limit` frames.
    bool StepUntilFalling(int limit = 20000) {
        for (int i = 0; i < limit && !Falling(); ++i) {
            Act();
            game_.app.Frame(game_.scene);
        }
        return Falling();
    }

    int drags() const { return drags_; }

private:
    void Act() {
        if (!drag_.empty()) {
            StepDrag();
            return;
        }
        auto* controller = ::LevelController::Instance;
        auto* generator = ::LevelsGenerator::Instance;
        ::Level* level = generator ? generator->CurrentLevel() : nullptr;
        if (!controller || !level) return;
        const double now = engine::Time::timeAsDouble();
        if (!controller->IsOnLevel()) {
            if (endedAt_ < 0) endedAt_ = now;
            if (controller->IsLevelCompleted() && now - endedAt_ >= controller->delayAfterLevelComplete + 0.5)
                forgefall::PerformAction(forgefall::kClaim);
            else if (controller->IsLevelFailed() && now - endedAt_ >= 1.0)
                forgefall::PerformAction(forgefall::kRetry);
            return;
        }
        endedAt_ = -1;
        if (!Ready()) return;
        StartDrag(*level);
    }

    // The board takes input and the view has settled on it.
    bool Ready() {
        auto* player = ::PlayerController::Inctance;
        engine::Camera* camera = engine::Camera::main();
        bool ready = player && player->IsEnabled() && player->FlyingQueuesCount() == 0 && camera && !Falling();
        if (camera) {
            const engine::Vec3 p = camera->transform().position();
            if (glm::length(p - cameraAt_) > 1e-4f) ready = false;
            cameraAt_ = p;
        }
        settled_ = ready ? settled_ + 1 : 0;
        return settled_ >= 12;
    }

    // What the bot sees: the items on the grid, the damage the blocks left in
    // the active column deal and the health of a merge; its choice survives
    // the column when it can, so the item falls all the way through.
    static forgefall::Board Observe(const ::Level& level) {
        forgefall::Board board;
        const ::MergeQueueData* data = level.MergeQueueData();
        board.health = [data](int l) { return data ? data->GetHealth(l) : 0.0f; };
        if (::Grid* grid = level.GridItems()) {
            for (const auto& ref : grid->Cells()) {
                ::Cell* cell = ref.Get();
                if (!cell || cell->IsDestroyed()) continue;
                forgefall::BoardCell seen;
                seen.position = seen.aim = cell->transform().position();
                if (!cell->IsFree()) {
                    ::ICellItem* child = cell->Child();
                    const auto* body = child->Transform().gameObject().GetComponentInChildren<engine::Collider>();
                    if (body && glm::length(body->bounds().size()) > 0) seen.aim = body->bounds().center();
                    auto* item = dynamic_cast<::Item*>(child);
                    seen.kind = item && item->CurrentState() == ::Item::State::Idle ? forgefall::BoardCell::Kind::Item
                                                                                   : forgefall::BoardCell::Kind::Obstacle;
                    seen.level = item ? item->Level() : 0;
                }
                board.cells.push_back(seen);
            }
        }
        board.Connect();
        ::Grid* columns = level.GridColumns();
        const int active = level.currentColumnIndex;
        if (!columns || active < 0 || active >= static_cast<int>(columns->Cells().size())) return board;
        std::vector<engine::Vec3> tops;
        for (const auto& ref : columns->Cells()) tops.push_back(ref.Get() ? ref.Get()->transform().position() : engine::Vec3(1e9f));
        for (::Block* block : level.gameObject().GetComponentsInChildren<::Block>()) {
            if (block->IsDestroyed() || static_cast<const engine::Object*>(block)->IsDestroyed()) continue;
            const engine::Vec3 p = block->transform().position();
            std::size_t nearest = 0;
            float best = std::numeric_limits<float>::max();
            for (std::size_t i = 0; i < tops.size(); ++i) {
                const float dx = p.x - tops[i].x, dz = p.z - tops[i].z;
                if (dx * dx + dz * dz < best) best = dx * dx + dz * dz, nearest = i;
            }
            if (nearest == static_cast<std::size_t>(active) && p.y < tops[nearest].y) board.columnDamage += block->Damage();
        }
        return board;
    }

    void StartDrag(const ::Level& level) {
        const forgefall::Board board = Observe(level);
        const std::vector<int> walk = forgefall::ChooseDrag(board);
        if (walk.empty()) return;
        // Steps of a quarter cell, so the pointer's cast meets every item.
        float spacing = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < board.cells.size(); ++i)
            for (int n : board.neighbours[i])
                spacing = std::min(spacing, glm::length(board.cells[i].position - board.cells[static_cast<std::size_t>(n)].position));
        const float step = spacing == std::numeric_limits<float>::max() ? 0.25f : spacing / 4;
        auto at = [&](int i) { return board.cells[static_cast<std::size_t>(i)].aim; };
        drag_.assign(3, at(walk.front()));
        for (std::size_t k = 1; k < walk.size(); ++k) {
            const engine::Vec3 a = at(walk[k - 1]), b = at(walk[k]);
            const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / std::max(step, 1e-3f))));
            for (int s = 1; s <= steps; ++s) drag_.push_back(a + (b - a) * (static_cast<float>(s) / float(steps)));
        }
        drag_.push_back(drag_.back());
        drag_.push_back(drag_.back());
        dragAt_ = 0;
        settled_ = 0;
        ++drags_;
        StepDrag();
    }

    void StepDrag() {
        engine::Vec2 p(0);
        if (engine::Camera* camera = engine::Camera::main()) {
            const engine::Vec3 s = camera->WorldToScreenPoint(drag_[dragAt_]);
            p = {s.x, s.y};
        }
        if (dragAt_ == 0 || dragAt_ + 1 == drag_.size()) {
            game_.devices->InjectMouse(p, dragAt_ == 0);
        } else {
            engine::InputEvent move;
            move.kind = engine::InputEvent::Kind::MouseMove;
            move.position = p;
            game_.devices->Inject(move);
        }
        if (++dragAt_ >= drag_.size()) drag_.clear();
    }

    Game& game_;
    ::Item* item_ = nullptr;
    engine::EventToken merged_, died_;
    std::vector<engine::Vec3> drag_;
    std::size_t dragAt_ = 0;
    int settled_ = 0;
    engine::Vec3 cameraAt_{0};
    double endedAt_ = -1;
    int drags_ = 0;
};

// Times `state.iterations()` frames, each one with a merged item falling.
// `finishEach`: wait for the rasteriser after every frame, so a sample is the
// whole frame's latency; without, a sample is what a running game pays a
// frame, the rasteriser drawing one frame while the next is prepared.
void FallingFrames(benchmark::State& state, engine::platform::Mode mode, double unit, const std::string& suffix,
                   bool finishEach = true) {
    Game game(mode);
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    Player player(game);
    const bool rendered = mode != engine::platform::Mode::Headless;
    std::vector<double> samples;
    for (auto _ : state) {
        if (!player.StepUntilFalling()) {
            state.SkipWithError("no merged item fell");
            return;
        }
        const auto t0 = Clock::now();
        game.app.Frame(game.scene);
        if (rendered && finishEach) glFinish();  // the rasteriser works behind the calls
        const double s = Seconds(Clock::now() - t0);
        state.SetIterationTime(s);
        samples.push_back(s);
    }
    ReportSamples(state, std::move(samples), unit, suffix);
    if (rendered) {
        const engine::FrameStats& stats = game.app.backend().stats();
        state.counters["draw_calls"] = stats.drawCalls;
        state.counters["meshes"] = stats.meshes;
    }
    state.counters["drags"] = player.drags();
    state.counters["level"] = ::LevelController::Instance ? ::LevelController::Instance->CurrentLevel() : 0;
}

void BM_HeadlessFrameFalling(benchmark::State& state) {
    FallingFrames(state, engine::platform::Mode::Headless, 1e6, "us");
}
BENCHMARK(BM_HeadlessFrameFalling)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RenderedFrameFalling(benchmark::State& state) {
    FallingFrames(state, engine::platform::Mode::Offscreen, 1e3, "ms");
}
BENCHMARK(BM_RenderedFrameFalling)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_RenderedFramePipelined(benchmark::State& state) {
    FallingFrames(state, engine::platform::Mode::Offscreen, 1e3, "ms", false);
}
BENCHMARK(BM_RenderedFramePipelined)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// [SECTION] A whole level, autoplayed in-process

// The program's own run with the bot, timed from the call to its return
// (start-up and data included). The run's game time is its frames at the
// fixed step (the claim and the menus between levels included); the level
// line gives the level's own.
void BM_AutoplayedLevel(benchmark::State& state) {
    double level = 0, game = 0, wall = 0;
    for (auto _ : state) {
        const fs::path save = Scratch("autoplay");
        forgefall::Options o;
        o.headless = true;
        o.autoplay = true;
        o.levels = 1;
        o.saveDir = save.string();
        o.dataDir = kData.string();
        double seconds = -1;
        forgefall::RunExtras extras;
        extras.print = [&seconds](const std::string& line) {
            if (auto at = line.find("seconds="); at != std::string::npos) seconds = std::stod(line.substr(at + 8));
        };
        engine::LogCapture log;
        const auto t0 = Clock::now();
        const int code = forgefall::Run(o, extras);
        const double s = Seconds(Clock::now() - t0);
        long frames = 0;
        for (const engine::LogLine& line : log.Lines())
            if (line.tag == "app" && line.text.starts_with("ran ")) frames = std::stol(line.text.substr(4));
        fs::remove_all(save);
        if (code != 0 || seconds < 0) {
            state.SkipWithError("the autoplayed level did not finish");
            return;
        }
        state.SetIterationTime(s);
        level += seconds;
        game += double(frames) * forgefall::kHeadlessDelta;
        wall += s;
    }
    state.counters["level_game_s"] = level / double(state.iterations());
    state.counters["run_game_s"] = game / double(state.iterations());
    state.counters["game_s_per_wall_s"] = game / wall;
}
BENCHMARK(BM_AutoplayedLevel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// [SECTION] The real program as a child process

struct Child {
    int code = -1;
    double seconds = 0;
    long maxRssKb = -1;
};

// The resident peak comes from /usr/bin/time, which forks the program from
// its own small image: a child spawned straight from this process would count
// this process's pages, as exec keeps the old image's peak.
constexpr const char* kTimeTool = "/usr/bin/time";

// Runs the program with its output thrown away, optionally under the time
// tool for its peak memory.
Child RunProgram(const std::vector<std::string>& args, bool peakMemory = false) {
    UseOffscreenDriver();
    const fs::path rssFile = fs::temp_directory_path() / ("forgefall-bench-rss-" + std::to_string(::getpid()));
    std::vector<std::string> line;
    if (peakMemory) line = {kTimeTool, "-f", "%M", "-o", rssFile.string()};
    line.emplace_back(FORGEFALL_PROGRAM);
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : line) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Child child;
    pid_t pid = -1;
    const auto t0 = Clock::now();
    const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) return child;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return child;
    child.seconds = Seconds(Clock::now() - t0);
    child.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (peakMemory) {
        std::ifstream in(rssFile);
        in >> child.maxRssKb;
        fs::remove(rssFile);
    }
    return child;
}

// Process start to the first frame rendered and written as a screenshot, the
// process's whole wall time (exit included, as a shell sees it).
void BM_StartToFirstFrame(benchmark::State& state) {
    const fs::path dir = Scratch("start");
    const std::string shot = (dir / "x.png").string();
    std::vector<double> samples;
    for (auto _ : state) {
        const Child c = RunProgram({"--headless", "--frames", "1", "--screenshot", shot, "--at-frame", "0",
                                    "--save-dir", (dir / "save").string(), "--data-dir", kData.string()});
        if (c.code != 0 || !fs::exists(shot)) {
            state.SkipWithError("the program did not write its first frame");
            break;
        }
        fs::remove(shot);
        state.SetIterationTime(c.seconds);
        samples.push_back(c.seconds);
    }
    fs::remove_all(dir);
    ReportSamples(state, std::move(samples), 1e3, "ms");
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Peak resident memory of the program playing two levels with the bot:
// headless (the null renderer, as --autoplay runs), and the same play drawn
// offscreen every frame (what a screen adds: the GL driver and its buffers),
// cut at frame 1000 by the screenshot that switches the renderer on.
void BM_PeakMemoryPlaying(benchmark::State& state) {
    if (!fs::exists(kTimeTool)) {
        state.SkipWithError("/usr/bin/time is missing (the time package)");
        return;
    }
    const bool rendered = state.range(0) != 0;
    const fs::path dir = Scratch("memory");
    std::vector<std::string> args = {"--headless", "--autoplay", "--levels", "2", "--save-dir", (dir / "save").string(),
                                     "--data-dir", kData.string()};
    if (rendered) args.insert(args.end(), {"--screenshot", (dir / "x.png").string(), "--at-frame", "1000"});
    long peak = 0;
    for (auto _ : state) {
        const Child c = RunProgram(args, true);
        if (c.code != 0 || c.maxRssKb <= 0) {
            state.SkipWithError("the autoplayed run failed");
            break;
        }
        state.SetIterationTime(c.seconds);
        peak = std::max(peak, c.maxRssKb);
    }
    fs::remove_all(dir);
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_PeakMemoryPlaying)->ArgName("rendered")->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
