#include "engine/platform/Web.h"

#include <SDL.h>
#include <emscripten.h>

#include <cmath>

namespace engine::platform::web {
namespace {

// Resolves on the browser's next frame callback that is due a 1/60 s step
// (a little slack keeps a 60 Hz display from skipping on jitter; a faster
// display waits a callback or two). Paused while the WebGL context is lost.
// The page's hooks: the first frame hides the loading cover, each frame's
// time (from the end of the wait to the next) feeds its statistics.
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

}  // namespace

std::string PersistentFolder() { return "/persistent"; }

void StorePersistentFiles() {
    // storage.js runs one store after another.
    EM_ASM({ if (Module.forgefallStore) Module.forgefallStore(); });
}

void WaitForFrame() { forgefall_wait_frame(); }

bool FitWindow(SDL_Window* window, int aspectW, int aspectH) {
    const int vw = EM_ASM_INT({ return window.innerWidth; });
    const int vh = EM_ASM_INT({ return window.innerHeight; });
    if (vw <= 0 || vh <= 0 || aspectW <= 0 || aspectH <= 0) return false;
    int w = vw, h = int(std::floor(double(vw) * aspectH / aspectW));
    if (h > vh) {
        h = vh;
        w = int(std::floor(double(vh) * aspectW / aspectH));
    }
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window, &cw, &ch);
    if (cw == w && ch == h) return false;
    // SDL sets the canvas's CSS size and, for a high-DPI window, its
    // backing store at the device pixel ratio.
    SDL_SetWindowSize(window, w, h);
    return true;
}

}  // namespace engine::platform::web
