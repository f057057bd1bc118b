// Screen: the size of the drawable surface in pixels. The platform sets it
// when the window opens or resizes; headless runs keep the portrait default so
// cameras and the UI lay out exactly as in a window.
#pragma once

namespace engine {

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
};

}  // namespace engine
