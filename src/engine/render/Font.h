// Font: measuring text with the game's font (DejaVu Sans Bold), for layout in
// the UI and for world-space labels. Works without a window, so headless runs
// lay text out exactly as rendered runs do.
#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace engine {

struct TextMetrics {
    Vec2 size{0};      // width and height in pixels of the whole (possibly multi-line) text
    float lineHeight = 0;
};

class Font {
public:
    // Size of `text` (UTF-8, '\n' breaks lines) at `pixelSize`.
    static TextMetrics Measure(std::string_view text, float pixelSize);
    // Path of the font file in use.
    static const char* Path();
};

}  // namespace engine
