// The developer menu (--dev): a small immediate-GUI window whose entries are
// the recorded actions (Autoplay.h), so a run recorded while using it
// replays the same way. Its way into the main menu is "Restart level", the
// one call in the game that opens it. Its window can be closed (its × or
// Escape); a small "DevMenu" button in the corner shows it again.
#pragma once

#include <functional>
#include <string_view>

namespace engine {
class Scene;
}

namespace forgefall {

class DevMenu {
public:
    // `onAction` hears every action the game took, for a recording.
    DevMenu(engine::Scene& scene, std::function<void(std::string_view)> onAction);
    ~DevMenu();
    DevMenu(const DevMenu&) = delete;
    DevMenu& operator=(const DevMenu&) = delete;

    bool IsShown() const { return shown_; }
    void Hide() { shown_ = false; }

private:
    void Draw();

    engine::Scene& scene_;
    std::function<void(std::string_view)> onAction_;
    int hook_ = -1;
    bool shown_ = true;
};

}  // namespace forgefall
