// The web back end (detail/Platform.h), in the web build only. Emscripten's
// SDL2 (built for the web from Debian's source) drives the page's canvas, so
// the SDL back end does the window, the WebGL 2 context (OpenGL ES 3.0), the
// renderer, the GUI and the events; this back end wraps it and changes what
// the browser changes:
// - Frames: App's frame loop stays the desktop's loop. Where the SDL back
//   end sleeps to pace, this one hands control back to the browser
//   (Asyncify) until the browser's frame callback (requestAnimationFrame) is
//   due a step. The game steps a fixed 1/60 s a frame, at most one step a
//   callback, so a 120 Hz screen does not run it twice as fast. Nothing
//   blocks: no sleep, no busy wait, no thread.
// - The canvas keeps the phone's aspect (the configured window size) and is
//   the largest such rectangle in the browser window; SDL's high-DPI window
//   puts its backing store at the device's pixel ratio.
// - Saves: the persistent folder is IndexedDB mounted through the file
//   system (web/storage.js here, run before main, loads it). A commit's fsync
//   stores the folder already (emscripten's fsync waits for IndexedDB under
//   Asyncify); Application::PersistentDataWritten, called after each commit
//   and removal, stores it once more, which covers removals (no fsync). One
//   store runs at a time.
// - A lost WebGL context pauses the frames (the page sets contextLost and
//   says so); the page reloads when the browser gives the context back, the
//   saves being stored already.
// - The page's hooks: the first frame hides the loading cover, and each
//   frame's time feeds the page's statistics (the browser test's figures).
#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/platform/detail/Platform.h"

namespace engine::platform::detail {

namespace {

// Resolves on the browser's next frame callback that is due a 1/60 s step
// (a little slack keeps a 60 Hz display from skipping on jitter; a faster
// display waits a callback or two). Paused while the WebGL context is lost.
// clang-format off
EM_ASYNC_JS(void, forgefall_wait_frame, (), {
    var now = performance.now();
    if (Module.stepStartedAt !== undefined) {
        if (!Module.framesRun && Module.onFirstFrame) Module.onFirstFrame();
        Module.framesRun = (Module.framesRun || 0) + 1;
        if (Module.onFrameTime) Module.onFrameTime(now - Module.stepStartedAt);
    }
    var step = 1000 / 60;
    await new Promise(function(resolve) {
        function tick(t) {
            if (Module.contextLost || (Module.lastStepAt !== undefined && t - Module.lastStepAt < step - 2)) {
                requestAnimationFrame(tick);
                return;
            }
            // Behind by more than a few steps (a hidden tab): count afresh.
            var last = Module.lastStepAt;
            Module.lastStepAt = last === undefined || t - last > 4 * step ? t : last + step;
            resolve();
        }
        requestAnimationFrame(tick);
    });
    Module.stepStartedAt = performance.now();
});
// clang-format on

void StorePersistentFiles() {
    // storage.js runs one store after another.
    EM_ASM({ if (Module.forgefallStore) Module.forgefallStore(); });
}

// Sizes the window (CSS pixels) to the largest rectangle of its configured
// aspect that fits the browser window. SDL then sends a size change, which
// the SDL back end turns into Screen's size.
void FitWindow(SDL_Window* window, int aspectW, int aspectH) {
    const int vw = EM_ASM_INT({ return window.innerWidth; });
    const int vh = EM_ASM_INT({ return window.innerHeight; });
    if (!window || vw <= 0 || vh <= 0 || aspectW <= 0 || aspectH <= 0) return;
    int w = vw, h = int(std::floor(double(vw) * aspectH / aspectW));
    if (h > vh) {
        h = vh;
        w = int(std::floor(double(vh) * aspectW / aspectH));
    }
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window, &cw, &ch);
    if (cw != w || ch != h) SDL_SetWindowSize(window, w, h);
}

class WebPlatform final : public Platform {
public:
    std::unique_ptr<RenderBackend> Open(AppConfig& config) override {
        width_ = config.width;
        height_ = config.height;
        if (config.fixedDelta < 0) config.fixedDelta = 1.0f / 60.0f;
        Application::SetPersistentDataStore(&StorePersistentFiles);
        // The page has no display variable; without a named driver the SDL
        // back end would fall back to offscreen.
        setenv("SDL_VIDEODRIVER", "emscripten", 1);
        std::unique_ptr<RenderBackend> gl = sdl_->Open(config);
        if (gl) FitWindow(sdl_->window(), width_, height_);
        return gl;
    }
    void PollEvents(App& app) override {
        FitWindow(sdl_->window(), width_, height_);
        sdl_->PollEvents(app);
    }
    bool RendersFrames() const override { return true; }
    bool GuiActive() const override { return sdl_->GuiActive(); }
    void BeginGuiFrame(float delta) override { sdl_->BeginGuiFrame(delta); }
    void RenderGui() override { sdl_->RenderGui(); }
    void Present(bool first) override { sdl_->Present(first); }
    void WaitForNextFrame() override { forgefall_wait_frame(); }
    SDL_Window* window() const override { return sdl_->window(); }
    bool gles() const override { return sdl_->gles(); }

private:
    std::unique_ptr<Platform> sdl_ = CreateSdlPlatform();
    int width_ = 540, height_ = 960;
};

}  // namespace

std::string WebPersistentFolder() { return "/persistent"; }

std::unique_ptr<Platform> CreateWebPlatform() { return std::make_unique<WebPlatform>(); }

}  // namespace engine::platform::detail
