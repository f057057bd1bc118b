// Gui: the immediate-mode GUI as components draw with it from OnGUI, with
// rectangles in screen pixels from the top-left corner. Each call draws one
// element for this frame; Button answers whether it was clicked in it.
//
// Gui::Get() is the Dear ImGui back end unless a stand-in was installed with
// SetCurrent (tests script clicks that way). Without a GUI context (any run
// without --dev) the back end draws nothing and no button is clicked.
#pragma once

#include <string_view>

namespace engine::platform {

class Gui {
public:
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    enum class Alignment { UpperLeft, UpperCenter, MiddleCenter };

    virtual ~Gui() = default;
    // A titled box (a window frame) behind what follows.
    virtual void Box(const Rect& rect, std::string_view title) = 0;
    virtual void Label(const Rect& rect, std::string_view text, Alignment alignment) = 0;
    virtual bool Button(const Rect& rect, std::string_view label) = 0;

    static Gui& Get();
    // A stand-in used instead of the back end while set (null: the back end).
    static void SetCurrent(Gui* gui);
};

}  // namespace engine::platform
