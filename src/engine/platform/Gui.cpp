#include "engine/platform/Gui.h"

#include <imgui.h>

#include <string>

namespace engine::platform {
namespace {

// Each element is its own borderless window at its rectangle, so ImGui keeps
// the pointer from the game under it; the box never comes to the front, so
// what is drawn over it stays clickable. Windows are named by their order in
// the frame, which is stable from frame to frame for the same drawing.
class ImGuiBackend final : public Gui {
public:
    void Box(const Rect& rect, std::string_view title) override {
        if (!Begin(rect, title,
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                       ImGuiWindowFlags_NoBringToFrontOnFocus))
            return;
        ImGui::End();
    }

    void Label(const Rect& rect, std::string_view text, Alignment alignment) override {
        if (!Begin(rect, "", kBare | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs))
            return;
        ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
        float x = alignment == Alignment::UpperLeft ? 0 : (rect.width - size.x) / 2;
        float y = alignment == Alignment::MiddleCenter ? (rect.height - size.y) / 2 : 0;
        ImGui::SetCursorPos(ImVec2(x > 0 ? x : 0, y > 0 ? y : 0));
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::End();
    }

    bool Button(const Rect& rect, std::string_view label) override {
        if (!Begin(rect, "", kBare | ImGuiWindowFlags_NoBackground)) return false;
        std::string text(label);
        bool clicked = ImGui::Button(text.c_str(), ImVec2(rect.width, rect.height));
        ImGui::End();
        return clicked;
    }

private:
    static constexpr int kBare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing;

    bool Begin(const Rect& rect, std::string_view title, int flags) {
        if (!ImGui::GetCurrentContext()) return false;
        int frame = ImGui::GetFrameCount();
        if (frame != frame_) {
            frame_ = frame;
            order_ = 0;
        }
        std::string name = std::string(title) + "##gui" + std::to_string(order_++);
        ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
        ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
        bool bare = (flags & ImGuiWindowFlags_NoDecoration) != 0;
        if (bare) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin(name.c_str(), nullptr, flags);
        if (bare) ImGui::PopStyleVar();
        return true;
    }

    int frame_ = -1;
    int order_ = 0;
};

Gui* stand_in = nullptr;

}  // namespace

Gui& Gui::Get() {
    static ImGuiBackend backend;
    return stand_in ? *stand_in : backend;
}

void Gui::SetCurrent(Gui* gui) {
    stand_in = gui;
}

}  // namespace engine::platform
