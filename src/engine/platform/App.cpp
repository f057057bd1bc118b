// App: the frame loop and its order (App.h), the screenshots, and the queries
// every back end shares. What differs by machine is behind detail::Platform,
// one back end per file; `CreatePlatform` below is the one place that picks it.
//
// [SECTION] index: Queries, Open, Frame, Screenshots.

#include "engine/platform/App.h"

#include <SDL.h>
#include <imgui.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Debug.h"
#include "engine/platform/LogConsole.h"
#include "engine/platform/detail/Platform.h"

namespace engine::platform {

// [SECTION] Queries

RuntimePlatform DetectPlatform() {
    // Any other name SDL reports, "Windows" as much as "Linux", falls through to LinuxDesktop.
    std::string name = SDL_GetPlatform();
    if (name == "Android") return RuntimePlatform::Android;
    if (name == "iOS") return RuntimePlatform::IPhone;
    return RuntimePlatform::LinuxDesktop;
}

std::string ResolvePersistentDataPath(const std::string& saveDir) {
    std::error_code ec;
    if (!saveDir.empty()) {
        // The error_code overload reports failure through ec instead of throwing. ec can be clear
        // while the path is still not a directory, hence the second test and the fallback text in
        // the log line.
        std::filesystem::create_directories(saveDir, ec);
        if (ec || !std::filesystem::is_directory(saveDir)) {
            Log::Error("platform", "--save-dir {0}: cannot create the folder ({1})", saveDir,
                       ec ? ec.message() : std::string("not a folder"));
            return {};
        }
        // Trailing slashes go so that both sources give the same form: "saves//" becomes "saves".
        // The size test keeps a bare "/" from being trimmed to an empty string, which callers read
        // as failure.
        std::string path = saveDir;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
#if defined(__EMSCRIPTEN__)
    return detail::WebPersistentFolder();  // IndexedDB, mounted before main
#endif
    char* pref = SDL_GetPrefPath("", "Forgefall");
    if (!pref) {
        Log::Error("platform", "no preferences folder: {0}", SDL_GetError());
        return {};
    }
    // SDL allocated the string, so it is copied before SDL_free releases it.
    std::string path = pref;
    SDL_free(pref);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// [SECTION] Open

namespace {

// The one choice of back end. The mode's own meaning lives in the back end:
// an SDL window without a display settles on offscreen itself.
std::unique_ptr<detail::Platform> CreatePlatform(Mode mode) {
    switch (mode) {
        case Mode::Headless: return detail::CreateHeadlessPlatform();
        case Mode::Window:
        case Mode::Offscreen: break;
    }
#if defined(__EMSCRIPTEN__)
    return detail::CreateWebPlatform();
#else
    return detail::CreateSdlPlatform();
#endif
}

}  // namespace

App::App(AppConfig config) : config_(std::move(config)) {
    console_ = std::make_unique<LogConsole>();
    console_->open = config_.dev;
}

// The explicit order matters: members are destroyed in reverse order of declaration, and platform_
// is declared after backend_, so by default the platform would go first.
App::~App() {
    backend_.reset();  // GL objects go while the back end's context is current
    platform_.reset();
}

// Monotonic seconds from an arbitrary start, so only differences between two calls mean anything.
double App::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool App::Open() {
    openedAt_ = Now();
    Debug::SetDevelopmentViews(config_.dev);
    std::string dataPath = ResolvePersistentDataPath(config_.saveDir);
    if (dataPath.empty()) return false;
    Application::SetPersistentDataPath(dataPath);
    // Resolved before the platform opens and stored in config_, so the back end, config() and
    // Frame all see the same value.
    if (config_.fixedDelta < 0 && config_.mode != Mode::Window) config_.fixedDelta = 1.0f / 60.0f;
    platform_ = CreatePlatform(config_.mode);
    backend_ = platform_->Open(config_);
    return backend_ != nullptr;
}

SDL_Window* App::window() const { return platform_ ? platform_->window() : nullptr; }
bool App::gles() const { return platform_ ? platform_->gles() : config_.preferGles; }
bool App::guiActive() const { return platform_ && platform_->GuiActive(); }

// [SECTION] Frame

namespace {

// CPU time of the calling thread alone: time it spends blocked, and work on other threads, is not
// counted.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

bool App::Frame(Scene& scene) {
    Log::DeliverQueued();  // lines of worker threads, before this frame's
    if (!backend_) return false;
    // Sampled once, so a callback installed during this frame waits for the next one instead of
    // being handed start times of zero.
    const bool timed = bool(onFrameTimed);
    const double wallAtStart = timed ? Now() : 0, cpuAtStart = timed ? ThreadCpuSeconds() : 0;
    platform_->PollEvents(*this);
    double now = Now();
    // A fixed delta, 0 included, wins. In real time the first frame has no predecessor and takes
    // 1/60 s; later ones are capped, so a 2 s stall advances the scene by 0.25 s only.
    float delta = config_.fixedDelta >= 0 ? config_.fixedDelta
                  : lastFrame_ < 0       ? 1.0f / 60.0f
                                         : float(std::min(0.25, now - lastFrame_));
    lastFrame_ = now;

    // Held for the whole frame, so that ImGui::NewFrame and ImGui::Render stay paired.
    bool gui = platform_->GuiActive();
    if (gui) {
        platform_->BeginGuiFrame(delta);
        ImGui::NewFrame();
    }
    // Read before Step so that the screenshot test and the timing callback use the number the
    // frame began with.
    long index = long(scene.clock().frameCount);
    scene.Step(delta);
    if (gui) console_->Draw();

    if (platform_->RendersFrames()) {
        const DrawList2D* ui = uiSource ? uiSource() : nullptr;
        backend_->RenderFrame(scene, ui);
    }
    if (gui) {
        ImGui::Render();
        platform_->RenderGui();
    }
    // With >=, a request for frame 10 made at frame 12 is still served. It runs after the GUI is
    // drawn and before Present, and leaves Pending either way, so a failed shot is not retried.
    if (shotState_ == ScreenshotState::Pending && index >= shotFrame_)
        shotState_ = SaveScreenshot(shotPath_) ? ScreenshotState::Written : ScreenshotState::Failed;

    bool first = firstFrameSeconds_ < 0;
    // Taken before Present, so the wait for the rasteriser stays out of the CPU figure.
    const double cpu = timed ? ThreadCpuSeconds() - cpuAtStart : 0;
    platform_->Present(first || timed);
    if (first) firstFrameSeconds_ = Now() - openedAt_;
    if (timed) onFrameTimed(index, cpu, Now() - wallAtStart);
    return !quit_;
}

long App::Run(Scene& scene, long maxFrames, double maxSeconds) {
    long frames = 0;
    double elapsed = 0;
    while (!quit_) {
        if (maxFrames >= 0 && frames >= maxFrames) break;
        // The tolerance absorbs rounding in the sum, which could otherwise end just under the
        // limit and cost an extra frame.
        if (maxSeconds >= 0 && elapsed >= maxSeconds - 1e-9) break;
        // Paced between frames: the last one does not wait out its slot.
        if (frames > 0) platform_->WaitForNextFrame();
        double before = scene.clock().unscaledTime;
        bool more = Frame(scene);
        // Counts the scene's unscaled clock, not wall time, so the limit does not depend on how
        // fast the machine runs the frames.
        elapsed += scene.clock().unscaledTime - before;
        ++frames;
        if (!more) break;
    }
    return frames;
}

// [SECTION] Screenshots

void App::ScreenshotAtFrame(std::string path, long frame) {
    // There is one slot: a new request replaces one still pending.
    shotPath_ = std::move(path);
    shotFrame_ = frame;
    shotState_ = ScreenshotState::Pending;
}

bool App::SaveScreenshot(const std::string& path) {
    PixelImage image;
    if (!backend_ || !backend_->ReadPixels(image)) {
        Log::Error("platform", "SCREENSHOT: [{0}] the {1} renderer has no pixels to save", path,
                   backend_ ? backend_->name() : "missing");
        return false;
    }
    if (!WritePng(path, image)) return false;
    Log::Info("platform", "screenshot written to {0}", path);
    return true;
}

}  // namespace engine::platform
