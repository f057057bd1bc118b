// Platform back ends: what App asks of the machine it runs on, one back end
// per file, each implementing the same fixed list of operations. App.cpp
// owns the frame and its order (App.h) and calls only these; a back end owns
// everything the machine gives it (SDL, the window, the GL context, the GUI's
// platform and renderer bindings, haptics) and releases it in its destructor,
// after App has dropped the renderer.
//
//   PlatformSdl.cpp       a window, or SDL's offscreen driver (EGL, no display)
//   PlatformHeadless.cpp  no SDL video at all; the null renderer
//   PlatformWeb.cpp       the web build's page: the SDL back end on the canvas,
//                         paced by the browser, saves in IndexedDB
//
// The back end for a mode is chosen in one place, `CreatePlatform` in App.cpp;
// a new one (the web, say) is a file of its own implementing this interface
// plus one line there. Internal to the platform module.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/App.h"

namespace engine::platform::detail {

class Platform {
public:
    virtual ~Platform() = default;

    // Sets Application's platform and Screen's size, makes the window,
    // context and GUI, and returns the renderer (null, with the reason
    // logged, when it cannot). May settle `config`: a window without a
    // display runs offscreen, on a fixed step.
    virtual std::unique_ptr<RenderBackend> Open(AppConfig& config) = 0;
    // Handles the machine's events for this frame: quit, resizes, the
    // console's key, then `app.onEvent` for what the GUI did not take.
    virtual void PollEvents(App& app) = 0;
    // Whether the renderer draws each frame (a headless one only when asked).
    virtual bool RendersFrames() const = 0;

    // The immediate GUI: running at all, then its frame around the scene's.
    virtual bool GuiActive() const = 0;
    virtual void BeginGuiFrame(float delta) = 0;
    // After ImGui::Render(): draws its lists over the frame.
    virtual void RenderGui() = 0;

    // Shows the frame; `finish`: the rasteriser is done with it before this
    // returns (the first frame, so start-up is measured to a frame on screen,
    // and every frame whose time is recorded).
    virtual void Present(bool finish) = 0;
    // After Present: waits out the rest of the frame at the target rate.
    virtual void WaitForNextFrame() = 0;

    virtual SDL_Window* window() const { return nullptr; }
    virtual bool gles() const { return false; }
};

std::unique_ptr<Platform> CreateSdlPlatform();
std::unique_ptr<Platform> CreateHeadlessPlatform();
// The web build only (PlatformWeb.cpp): the back end, and the folder whose
// files outlive the page.
std::unique_ptr<Platform> CreateWebPlatform();
std::string WebPersistentFolder();

}  // namespace engine::platform::detail
