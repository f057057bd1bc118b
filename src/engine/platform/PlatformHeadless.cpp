// The headless platform back end (detail/Platform.h): no window, no SDL
// video, no events; the null renderer at the configured screen size, on the
// fixed step App sets. With dev the immediate GUI still runs its frames, so
// the developer menu's code runs as in a window, but nothing is drawn.
// Frames are neither presented nor paced: a headless run is as fast as the
// game's own work.

#include <imgui.h>

#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "engine/platform/detail/Platform.h"

namespace engine::platform::detail {

namespace {

class HeadlessPlatform final : public Platform {
public:
    ~HeadlessPlatform() override {
        if (gui_) ImGui::DestroyContext();
    }

    std::unique_ptr<RenderBackend> Open(AppConfig& config) override {
        Application::SetPlatform(RuntimePlatform::Headless);
        Screen::SetSize(config.width, config.height);
        gathers_ = config.gatherHeadless;
        if (config.dev) {
            ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.DisplaySize = ImVec2(float(config.width), float(config.height));
            // The font atlas must be built before a frame begins, drawn or not.
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
            gui_ = true;
        }
        return std::make_unique<NullBackend>();
    }

    void PollEvents(App&) override {}
    bool RendersFrames() const override { return gathers_; }
    bool GuiActive() const override { return gui_; }
    void BeginGuiFrame(float delta) override { ImGui::GetIO().DeltaTime = delta > 0 ? delta : 1.0f / 60.0f; }
    void RenderGui() override {}
    void Present(bool) override {}
    void WaitForNextFrame() override {}

private:
    bool gui_ = false;
    bool gathers_ = true;
};

}  // namespace

std::unique_ptr<Platform> CreateHeadlessPlatform() { return std::make_unique<HeadlessPlatform>(); }

}  // namespace engine::platform::detail
