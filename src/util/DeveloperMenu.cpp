/*
 * Lays out and runs the overlay afresh on every GUI pass. The layout functions are pure arithmetic
 * on the screen and box sizes, so a resize is followed at once, and only isVisible and the button
 * list last between passes.
 */
#include "util/DeveloperMenu.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/platform/LogConsole.h"

using engine::platform::Gui;

namespace {
constexpr float kBoxHeight = 200;
constexpr float kButtonsTop = 50;  // below the title and the warning label
}  // namespace

Gui::Rect DeveloperMenu::ToggleRect(int screenWidth) {
    return {static_cast<float>(screenWidth - 100), 50, 100, 50};
}

Gui::Rect DeveloperMenu::BoxRect(int screenWidth, int screenHeight) {
    // Comes to a third of the screen: 900 pixels give 900 - 600 = 300, centred from x = 300.
    const float width = static_cast<float>(screenWidth) - static_cast<float>(screenWidth) / 1.5f;
    return {static_cast<float>(screenWidth / 2) - width / 2, static_cast<float>(screenHeight / 10),
            width, kBoxHeight};
}

Gui::Rect DeveloperMenu::ButtonRect(const Gui::Rect& box, std::size_t nameLength, std::size_t index,
                                    std::size_t count) {
    // Three buttons get 150 / 3 = 50 pixels each and end exactly at the box's lower edge. `count`
    // must be above 0, which holds because OnGUI calls this only from inside its loop.
    const float height = (kBoxHeight - kButtonsTop) / static_cast<float>(count);
    const float width = std::min(10.0f * static_cast<float>(nameLength), box.width);
    return {box.x + box.width / 2 - width / 2,
            box.y + kButtonsTop + height * static_cast<float>(index), width, height};
}

void DeveloperMenu::Start() {
    AddButton("Logs", [] {
        if (auto* console = engine::platform::LogConsole::Current()) console->Toggle();
    });
}

void DeveloperMenu::OnGUI() {
    Gui& gui = Gui::Get();

    const int w = engine::Screen::width(), h = engine::Screen::height();
    if (gui.Button(ToggleRect(w), "DevMenu")) isVisible = !isVisible;
    if (!isVisible) return;
    const Gui::Rect box = BoxRect(w, h);
    gui.Box(box, "Developer Menu");
    gui.Label({box.x, box.y + 20, box.width, 20}, "DONT USE IF DONT KNOW!",
              Gui::Alignment::UpperCenter);
    // A copy of the list: an action may add buttons.
    const auto list = buttons;
    // The button is drawn before its action is tested, so an entry with an empty action still
    // shows and a click on it does nothing.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (gui.Button(ButtonRect(box, list[i].first.size(), i, list.size()), list[i].first) &&
            list[i].second)
            list[i].second();
}
