// The SDL platform back end (detail/Platform.h): a window with an OpenGL ES
// 3.0 context (or GL 3.3 core where ES is not offered), the GL renderer and
// the immediate GUI's SDL and GL bindings; or the same through SDL's offscreen
// driver (EGL, no display needed), which a window without a display becomes.
// A window is paced to Application's target frame rate and vertical sync;
// offscreen frames run as fast as they are made, on a fixed step.
// Once the context is current, and again after the 60th frame presented, the
// driver's never-written file pages are let go (ResidentPages.h): a software
// rasteriser's compiler is mostly touched once, at start-up.
//
// [SECTION] index: Open, Events, Frame.

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/LogConsole.h"
#include "engine/platform/ResidentPages.h"
#include "engine/platform/detail/Platform.h"
#include "engine/render/GlBackend.h"

namespace engine::platform::detail {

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

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SdlPlatform final : public Platform {
public:
    ~SdlPlatform() override;
    std::unique_ptr<RenderBackend> Open(AppConfig& config) override;
    void PollEvents(App& app) override;
    bool RendersFrames() const override { return true; }
    bool GuiActive() const override { return gui_; }
    void BeginGuiFrame(float delta) override;
    void RenderGui() override;
    void Present(bool finish) override;
    void WaitForNextFrame() override;
    SDL_Window* window() const override { return window_; }
    bool gles() const override { return gles_; }

private:
    bool CreateContext(const AppConfig& config, bool es);
    void UpdateScreenSize();
    void ApplySwapInterval();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool gles_ = true;
    bool sdl_ = false;
    bool gui_ = false;
    bool paced_ = false;  // a real window; offscreen frames are not held back
    int swapInterval_ = -2;
    long framesPresented_ = 0;
    FramePacer pacer_;
};

// [SECTION] Open

SdlPlatform::~SdlPlatform() {
    if (gui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    Haptics::Device().Close();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
}

bool SdlPlatform::CreateContext(const AppConfig& config, bool es) {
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
    // Not resizable on a page: SDL would stretch the canvas over the whole
    // page; the web back end fits it to the phone's aspect instead.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
#else
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                               config.height, flags);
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

std::unique_ptr<RenderBackend> SdlPlatform::Open(AppConfig& config) {
    Application::SetPlatform(DetectPlatform());
    bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A hint, not the environment: the data may be loading on another thread,
    // and setenv is not safe beside a getenv there.
    if (config.mode == Mode::Offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (noDisplay && !driver) {
        Log::Info("platform", "no display; rendering offscreen");
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        config.mode = Mode::Offscreen;
        if (config.fixedDelta < 0) config.fixedDelta = 1.0f / 60.0f;
    } else if (driver && std::string(driver) == "offscreen") {
        config.mode = Mode::Offscreen;
        if (config.fixedDelta < 0) config.fixedDelta = 1.0f / 60.0f;
    }
    paced_ = config.mode == Mode::Window;
    // A mouse is a mouse and a finger a finger: no synthetic events either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::Error("platform", "SDL could not start: {0}", SDL_GetError());
        return nullptr;
    }
    sdl_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) == 0) Haptics::Device().Open();
    bool first = config.preferGles;
    if (!CreateContext(config, first) && !CreateContext(config, !first)) {
        Log::Error("platform", "no OpenGL ES 3.0 or GL 3.3 context: {0}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(window_, context_);
    Log::Info("platform", "{0} on {1} ({2} video)", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), SDL_GetCurrentVideoDriver());
    ReleaseDriverStartupPages("the GL context");
    ApplySwapInterval();
    UpdateScreenSize();

    auto gl = std::make_unique<GlBackend>(gles_);
    if (!gl->ok()) {
        Log::Error("platform", "the renderer's shaders failed to build");
        return nullptr;
    }

    // Only the developer's console and menu use the immediate GUI; a player's
    // run builds none of it (its shaders cost the first frame a millisecond
    // and a half, its frame a little every time).
    if (config.dev) {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForOpenGL(window_, context_);
        ImGui_ImplOpenGL3_Init(gles_ ? "#version 300 es" : "#version 330 core");
        gui_ = true;
    }
    return gl;
}

void SdlPlatform::UpdateScreenSize() {
    if (!window_) return;
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (w <= 0 || h <= 0) return;
    Screen::SetSize(w, h);
    Screen::SetDpi(ww > 0 ? 96.0f * float(w) / float(ww) : 96.0f);
}

void SdlPlatform::ApplySwapInterval() {
    int want = Application::vSyncCount() > 0 ? 1 : 0;
    if (want == swapInterval_) return;
    swapInterval_ = want;
    if (SDL_GL_SetSwapInterval(want) != 0 && want)
        Log::Debug("platform", "vertical sync is not available: {0}", SDL_GetError());
}

// [SECTION] Events

void SdlPlatform::PollEvents(App& app) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (gui_) ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: app.RequestQuit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    UpdateScreenSize();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) app.RequestQuit();
                break;
            case SDL_KEYDOWN:
                // Only a development run has a console to show.
                if (!e.key.repeat && app.config().dev &&
                    (e.key.keysym.scancode == SDL_SCANCODE_GRAVE || e.key.keysym.scancode == SDL_SCANCODE_F1))
                    app.console().Toggle();
                break;
            default: break;
        }
        if (app.onEvent && !(gui_ && GuiTakes(e))) app.onEvent(e);
    }
}

// [SECTION] Frame

void SdlPlatform::BeginGuiFrame(float) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
}

void SdlPlatform::RenderGui() { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }

void SdlPlatform::Present(bool finish) {
    SDL_GL_SwapWindow(window_);
    if (finish) glFinish();
    if (++framesPresented_ == kSecondReleaseFrame) ReleaseDriverStartupPages("the first frames");
}

void SdlPlatform::WaitForNextFrame() {
    if (!paced_) return;
    ApplySwapInterval();
    int fps = Application::targetFrameRate();
    pacer_.SetTargetFrameRate(fps > 0 ? fps : 60);
    double wait = pacer_.WaitTime(Now());
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace engine::platform::detail
