#include "engine/platform/App.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Debug.h"
#include "engine/render/GlBackend.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/LogConsole.h"
#include "engine/platform/ResidentPages.h"
#if defined(__EMSCRIPTEN__)
#include "engine/platform/Web.h"
#endif

namespace engine::platform {

struct App::Pacing {
    FramePacer pacer;
};

// [SECTION] Queries

RuntimePlatform DetectPlatform() {
    std::string name = SDL_GetPlatform();
    if (name == "Android") return RuntimePlatform::Android;
    if (name == "iOS") return RuntimePlatform::IPhone;
    return RuntimePlatform::LinuxDesktop;
}

std::string ResolvePersistentDataPath(const std::string& saveDir) {
    std::error_code ec;
    if (!saveDir.empty()) {
        std::filesystem::create_directories(saveDir, ec);
        if (ec || !std::filesystem::is_directory(saveDir)) {
            Log::Error("platform", "--save-dir {0}: cannot create the folder ({1})", saveDir,
                       ec ? ec.message() : std::string("not a folder"));
            return {};
        }
        std::string path = saveDir;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
#if defined(__EMSCRIPTEN__)
    return web::PersistentFolder();
#endif
    char* pref = SDL_GetPrefPath("", "Forgefall");
    if (!pref) {
        Log::Error("platform", "no preferences folder: {0}", SDL_GetError());
        return {};
    }
    std::string path = pref;
    SDL_free(pref);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// [SECTION] Open

App::App(AppConfig config) : config_(std::move(config)), pacing_(std::make_unique<Pacing>()) {
    console_ = std::make_unique<LogConsole>();
    console_->open = config_.dev;
}

App::~App() {
    if (gui_) {
        if (config_.mode != Mode::Headless) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext();
    }
    backend_.reset();  // GL objects go while the context is current
    Haptics::Device().Close();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
}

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
    if (config_.fixedDelta < 0 && config_.mode != Mode::Window) config_.fixedDelta = 1.0f / 60.0f;
#if defined(__EMSCRIPTEN__)
    // The browser paces the frames; the game steps 1/60 s per frame.
    if (config_.fixedDelta < 0) config_.fixedDelta = 1.0f / 60.0f;
    Application::SetPersistentDataStore(&web::StorePersistentFiles);
#endif

    if (config_.mode == Mode::Headless) {
        Application::SetPlatform(RuntimePlatform::Headless);
        Screen::SetSize(config_.width, config_.height);
        backend_ = std::make_unique<NullBackend>();
        if (config_.dev) {
            // The developer menu still runs its GUI code; nothing is drawn.
            ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.DisplaySize = ImVec2(float(config_.width), float(config_.height));
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
            gui_ = true;
        }
        return true;
    }
    Application::SetPlatform(DetectPlatform());
    return OpenWindow();
}

namespace {

// Software GL drivers run a whole compiler's static initialisers while the
// context is made and compile the first screens' shader variants in the first
// frames; those pages are read once and stay resident unless let go.
void ReleaseDriverStartupPages(const char* after) {
    std::size_t bytes = ReleaseCleanFilePages();
    Log::Info("platform", "released {0} MB of unwritten file pages after {1}",
              std::round(double(bytes) / (1024.0 * 1024.0) * 10.0) / 10.0, after);
}

// One second of frames at 60 per second: late enough that the first screens'
// shaders are compiled, and never paid by a one-frame run.
constexpr long kSecondReleaseFrame = 60;

}  // namespace

bool App::CreateContext(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
#if defined(__EMSCRIPTEN__)
    // Not resizable: SDL would stretch the canvas over the whole page; the
    // frame fits it to the phone's aspect instead.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
#else
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config_.width,
                               config_.height, flags);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    gles_ = es;
    return true;
}

bool App::OpenWindow() {
#if defined(__EMSCRIPTEN__)
    bool noDisplay = false;  // the page's canvas
#else
    bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
#endif
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (config_.mode == Mode::Offscreen) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    } else if (noDisplay && !driver) {
        Log::Info("platform", "no display; rendering offscreen");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        config_.mode = Mode::Offscreen;
        if (config_.fixedDelta < 0) config_.fixedDelta = 1.0f / 60.0f;
    } else if (driver && std::string(driver) == "offscreen") {
        config_.mode = Mode::Offscreen;
        if (config_.fixedDelta < 0) config_.fixedDelta = 1.0f / 60.0f;
    }
    // A mouse is a mouse and a finger a finger: no synthetic events either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::Error("platform", "SDL could not start: {0}", SDL_GetError());
        return false;
    }
    sdl_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) == 0) Haptics::Device().Open();
    bool first = config_.preferGles;
    if (!CreateContext(first) && !CreateContext(!first)) {
        Log::Error("platform", "no OpenGL ES 3.0 or GL 3.3 context: {0}", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    Log::Info("platform", "{0} on {1} ({2} video)", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), SDL_GetCurrentVideoDriver());
    ReleaseDriverStartupPages("the GL context");
#if defined(__EMSCRIPTEN__)
    web::FitWindow(window_, config_.width, config_.height);  // the browser owns the swap
#else
    ApplySwapInterval();
#endif
    UpdateScreenSize();

    auto gl = std::make_unique<GlBackend>(gles_);
    if (!gl->ok()) {
        Log::Error("platform", "the renderer's shaders failed to build");
        return false;
    }
    backend_ = std::move(gl);

    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init(gles_ ? "#version 300 es" : "#version 330 core");
    gui_ = true;
    return true;
}

void App::UpdateScreenSize() {
    if (!window_) return;
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (w <= 0 || h <= 0) return;
    Screen::SetSize(w, h);
    Screen::SetDpi(ww > 0 ? 96.0f * float(w) / float(ww) : 96.0f);
}

void App::ApplySwapInterval() {
    int want = Application::vSyncCount() > 0 ? 1 : 0;
    if (want == swapInterval_) return;
    swapInterval_ = want;
    if (SDL_GL_SetSwapInterval(want) != 0 && want)
        Log::Debug("platform", "vertical sync is not available: {0}", SDL_GetError());
}

// [SECTION] Frame

namespace {

// Input meant for a GUI window (the console, the developer menu) must not
// also press the game under it. The GUI decides from the last frame's state,
// so a drag begun in the game keeps its events over a GUI window.
bool GuiTakes(const SDL_Event& e) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
        default: return false;
    }
}

}  // namespace

void App::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (gui_) ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    UpdateScreenSize();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat &&
                    (e.key.keysym.scancode == SDL_SCANCODE_GRAVE || e.key.keysym.scancode == SDL_SCANCODE_F1))
                    console_->Toggle();
                break;
            default: break;
        }
        if (onEvent && !(gui_ && GuiTakes(e))) onEvent(e);
    }
}

bool App::Frame(Scene& scene) {
    if (!backend_) return false;
    bool headless = config_.mode == Mode::Headless;
#if defined(__EMSCRIPTEN__)
    if (web::FitWindow(window_, config_.width, config_.height)) UpdateScreenSize();
#endif
    if (!headless) PollEvents();
    double now = Now();
    float delta = config_.fixedDelta >= 0 ? config_.fixedDelta
                  : lastFrame_ < 0       ? 1.0f / 60.0f
                                         : float(std::min(0.25, now - lastFrame_));
    lastFrame_ = now;

    if (gui_) {
        if (!headless) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
        } else {
            ImGui::GetIO().DeltaTime = delta > 0 ? delta : 1.0f / 60.0f;
        }
        ImGui::NewFrame();
    }
    long index = long(scene.clock().frameCount);
    scene.Step(delta);
    if (gui_) console_->Draw();

    if (config_.mode != Mode::Headless || config_.gatherHeadless) {
        const DrawList2D* ui = uiSource ? uiSource() : nullptr;
        backend_->RenderFrame(scene, ui);
    }
    if (gui_) {
        ImGui::Render();
        if (!headless) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    if (shotState_ == ScreenshotState::Pending && index >= shotFrame_)
        shotState_ = SaveScreenshot(shotPath_) ? ScreenshotState::Written : ScreenshotState::Failed;

    if (!headless) {
        SDL_GL_SwapWindow(window_);
        if (firstFrameSeconds_ < 0) {
            glFinish();
            firstFrameSeconds_ = Now() - openedAt_;
        }
        if (++framesPresented_ == kSecondReleaseFrame) ReleaseDriverStartupPages("the first frames");
#if defined(__EMSCRIPTEN__)
        // Back to the browser until its frame callback is due a step.
        web::WaitForFrame();
        constexpr bool paced = false;
#else
        const bool paced = config_.mode == Mode::Window;
#endif
        if (paced) {
            ApplySwapInterval();
            int fps = Application::targetFrameRate();
            pacing_->pacer.SetTargetFrameRate(fps > 0 ? fps : 60);
            double wait = pacing_->pacer.WaitTime(Now());
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    } else if (firstFrameSeconds_ < 0) {
        firstFrameSeconds_ = Now() - openedAt_;
    }
    return !quit_;
}

long App::Run(Scene& scene, long maxFrames, double maxSeconds) {
    long frames = 0;
    double elapsed = 0;

    while (!quit_) {
        if (maxFrames >= 0 && frames >= maxFrames) break;
        if (maxSeconds >= 0 && elapsed >= maxSeconds - 1e-9) break;
        double before = scene.clock().unscaledTime;
        bool more = Frame(scene);
        elapsed += scene.clock().unscaledTime - before;
        ++frames;
        if (!more) break;
    }
    return frames;
}

// [SECTION] Screenshots

void App::ScreenshotAtFrame(std::string path, long frame) {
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
