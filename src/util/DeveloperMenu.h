// DeveloperMenu: the development run's overlay (--dev), drawn with the
// immediate-mode GUI. A "DevMenu" button at the top right shows and hides a
// box titled "Developer Menu" that lists named developer actions, one button
// each, in the order they were added; a click runs the action at once. The
// menu adds "Logs" itself before the first frame: it opens or closes the log
// console.
//
// The buttons share the box's height below its warning label, so however
// many there are they stay inside it; with none the loop draws nothing.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/platform/Gui.h"

class DeveloperMenu : public engine::Component {
    ENGINE_COMPONENT(DeveloperMenu)
public:
    using Action = std::function<void()>;

    bool isVisible = false;
    std::vector<std::pair<std::string, Action>> buttons;

    void AddButton(std::string name, Action code) {
        buttons.emplace_back(std::move(name), std::move(code));
    }

    // Where the GUI pass draws, for a screen of the given size in pixels.
    static engine::platform::Gui::Rect ToggleRect(int screenWidth);
    static engine::platform::Gui::Rect BoxRect(int screenWidth, int screenHeight);
    static engine::platform::Gui::Rect ButtonRect(const engine::platform::Gui::Rect& box,
                                                  std::size_t nameLength, std::size_t index,
                                                  std::size_t count);

protected:
    void Start() override;
    void OnGUI() override;
};
