// The development run's menu (--dev): the scene's DeveloperMenu with the
// recorded actions (Autoplay.h) added as its buttons after its own "Logs",
// so a run recorded while using it replays the same way. Its way into the
// main menu is "Restart", the one call in the game that opens it.
#pragma once

#include <functional>
#include <string_view>

namespace engine {
class Scene;
}
class DeveloperMenu;

namespace forgefall {

// Creates the menu's object in `scene`; `onAction` hears every action the
// game took, for a recording.
DeveloperMenu& AddDeveloperMenu(engine::Scene& scene,
                                std::function<void(std::string_view)> onAction);

}  // namespace forgefall
