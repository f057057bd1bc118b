/*
 * Fills a developer menu with one button per table entry. A press runs the entry's action through
 * PerformAction, and the caller's callback hears of it only when the game accepted it.
 */
#include "app/DevMenu.h"

#include <memory>
#include <string>
#include <utility>

#include "app/Autoplay.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "util/DeveloperMenu.h"

namespace forgefall {
namespace {

struct Entry {
    const char* label;  // short: a button is ten pixels a character
    std::string_view action;
};
constexpr Entry kEntries[] = {
    {"Restart", kRestart},
    {"Add gold", kAddGold},
    {"Buy health", kUpgradeHealth},
    {"Buy level", kUpgradeLevel},
    {"Buy income", kUpgradeIncome},
    {"Claim", kClaim},
    {"Retry", kRetry},
};

}  // namespace

DeveloperMenu& AddDeveloperMenu(engine::Scene& scene,
                                std::function<void(std::string_view)> onAction) {
    DeveloperMenu& menu = scene.CreateGameObject("DeveloperMenu").AddComponent<DeveloperMenu>();
    // Shared by the button callbacks, which outlive this call, so they use one copy of onAction
    // and its state.
    auto heard = std::make_shared<std::function<void(std::string_view)>>(std::move(onAction));
    for (const Entry& e : kEntries) {
        const std::string_view action = e.action;
        menu.AddButton(e.label, [action, heard] {
            if (!PerformAction(action)) {
                engine::Log::Warning("dev", "{0}: the game refuses it now", action);
                return;
            }
            // An empty onAction is allowed; calling it would throw.
            if (*heard) (*heard)(action);
        });
    }
    return menu;
}

}  // namespace forgefall
