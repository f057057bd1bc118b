#include "app/DevMenu.h"

#include <imgui.h>

#include <utility>

#include "app/Autoplay.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace forgefall {
namespace {

struct Entry {
    const char* label;
    std::string_view action;
};
constexpr Entry kEntries[] = {
    {"Restart level (main menu)", kRestart}, {"Add 100 gold", kAddGold},
    {"Buy health", kUpgradeHealth},          {"Buy item level", kUpgradeLevel},
    {"Buy income", kUpgradeIncome},          {"Claim reward", kClaim},
    {"Retry lost level", kRetry},
};

}  // namespace

DevMenu::DevMenu(engine::Scene& scene, std::function<void(std::string_view)> onAction)
    : scene_(scene), onAction_(std::move(onAction)) {
    hook_ = scene_.AddHook(engine::Phase::Gui, [this] { Draw(); });
}

DevMenu::~DevMenu() { scene_.RemoveHook(hook_); }

void DevMenu::Draw() {
    if (!ImGui::GetCurrentContext()) return;
    const ImGuiViewport* view = ImGui::GetMainViewport();
    if (!shown_) {
        ImGui::SetNextWindowPos(ImVec2(view->WorkPos.x + view->WorkSize.x - 8, view->WorkPos.y + 8),
                                ImGuiCond_Always, ImVec2(1, 0));
        ImGui::SetNextWindowBgAlpha(0.5f);
        constexpr ImGuiWindowFlags kBare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
        if (ImGui::Begin("##DevMenuShow", nullptr, kBare) && ImGui::Button("DevMenu")) shown_ = true;
        ImGui::End();
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(view->WorkPos.x + view->WorkSize.x - 8, view->WorkPos.y + view->WorkSize.y * 0.45f),
                            ImGuiCond_FirstUseEver, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (!ImGui::Begin("Developer", &shown_, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::End();
        return;
    }
    for (const Entry& e : kEntries) {
        if (!ImGui::Button(e.label)) continue;
        if (!PerformAction(e.action)) {
            engine::Log::Warning("dev", "{0}: the game refuses it now", e.action);
            continue;
        }
        if (onAction_) onAction_(e.action);
    }
    ImGui::End();
}

}  // namespace forgefall
