// App: the platform layer that runs the game. It owns the frame loop below
// and runs it over a platform back end picked by the mode (one per file,
// detail/Platform.h). With a window the SDL back end owns SDL, the window
// (540x960 by default, resizable, high-DPI aware) and its GL context (OpenGL
// ES 3.0, or GL 3.3 core where ES is not offered), the GL back end and, in a
// development run (`dev`), the immediate GUI; offscreen it is the same
// through SDL's offscreen driver (EGL, no display needed); the headless back
// end touches no SDL video at all and renders with the null back end.
//
// One frame, `Frame(scene)`:
//   1. SDL events: window resizes set Screen's size, quit ends the run, the
//      backquote key or F1 toggles the log console in a development run
//      (`dev`); every event is also
//      handed to `onEvent` (the input devices)
//   2. the GUI frame begins (with `dev`), then scene.Step(delta): the
//      scene's Gui hooks may draw with the immediate GUI
//   3. the back end renders the scene and `uiSource()`'s 2D list, then the GUI
//   4. a screenshot asked for this frame is read back and written
//   5. the frame is presented; in a window `Run` paces the next one to the
//      target frame rate (Application's target frame rate and vertical
//      sync), and the last one does not wait
// The delta is real time in a window and `fixedDelta` when set (headless and
// offscreen runs default to 1/60 s, so they are deterministic).
// Once the context is current, and again after the 60th frame presented, the
// driver's never-written file pages are let go (ResidentPages.h): a software
// rasteriser's compiler is mostly touched once, at start-up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/RenderBackend.h"

union SDL_Event;
struct SDL_Window;

namespace engine {
class Scene;
}

namespace engine::platform {

class LogConsole;
namespace detail {
class Platform;
}

enum class Mode { Window, Offscreen, Headless };

struct AppConfig {
    Mode mode = Mode::Window;
    std::string title = "Forgefall";
    int width = 540;
    int height = 960;
    bool dev = false;          // log console open and debug lines on
    std::string saveDir;       // overrides the preferences folder when set
    float fixedDelta = -1;     // seconds per frame; < 0: real time in a window, 1/60 otherwise
    // Headless: still hand every frame to the null back end (tests count what
    // would be drawn); a headless game switches it off, as nothing is shown.
    bool gatherHeadless = true;
    bool preferGles = true;    // ask for OpenGL ES 3.0 first; false: GL 3.3 core first
};

class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Sets the data folder and platform, then creates the window, context and
    // back end (or the null back end). False, with the reason logged, when the
    // window or context cannot be made or the save folder cannot be created.
    bool Open();
    // One frame (see above); false once the run should end.
    bool Frame(Scene& scene);
    // Frames until quit, `maxFrames` frames or `maxSeconds` seconds of frame
    // time (negative: no limit). Returns the number of frames run.
    long Run(Scene& scene, long maxFrames = -1, double maxSeconds = -1);
    void RequestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Writes the frame whose Time.frameCount is `frame` to `path` as PNG.
    void ScreenshotAtFrame(std::string path, long frame);
    // Result of the screenshot asked for: not yet taken, written, or failed.
    enum class ScreenshotState { None, Pending, Written, Failed };
    ScreenshotState screenshotState() const { return shotState_; }
    // Reads back the frame rendered last and writes it now (windows: call it
    // from a Gui hook or right after Frame on offscreen runs).
    bool SaveScreenshot(const std::string& path);

    // Every SDL event, after the platform has looked at it.
    std::function<void(const SDL_Event&)> onEvent;
    // The UI canvas's list for this frame (null: none).
    std::function<const DrawList2D*()> uiSource;
    // When set, called after each frame's present with the frame's number,
    // the main thread's CPU time until the present and the wall time from the
    // frame's start until the rasteriser has finished it (a timed frame waits
    // for the rasteriser, so frames no longer overlap it), in seconds.
    std::function<void(long frame, double cpuSeconds, double presentSeconds)> onFrameTimed;

    RenderBackend& backend() { return *backend_; }
    LogConsole& console() { return *console_; }
    const AppConfig& config() const { return config_; }
    Mode mode() const { return config_.mode; }
    SDL_Window* window() const;
    bool gles() const;
    // The GUI (immediate mode) is running: windowed and offscreen always,
    // headless only with dev, so Gui hooks must check ImGui::GetCurrentContext().
    bool guiActive() const;
    // Seconds from the start of Open to the first frame presented.
    double firstFrameSeconds() const { return firstFrameSeconds_; }

private:
    double Now() const;

    AppConfig config_;
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<LogConsole> console_;
    std::unique_ptr<detail::Platform> platform_;  // the back end for the mode, from Open
    bool quit_ = false;
    double openedAt_ = 0;
    double lastFrame_ = -1;
    double firstFrameSeconds_ = -1;
    std::string shotPath_;
    long shotFrame_ = -1;
    ScreenshotState shotState_ = ScreenshotState::None;
};

// Where saves live: `saveDir` when given (created if missing), else SDL's
// preferences folder for the game. Empty, with an error logged, when the
// folder cannot be made.
std::string ResolvePersistentDataPath(const std::string& saveDir);
// The platform this build runs on (desktop, Android, iOS) from SDL.
RuntimePlatform DetectPlatform();

}  // namespace engine::platform
