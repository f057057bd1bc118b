/*
 * Process-wide screen size and DPI in file-local variables: the setters overwrite them unchecked,
 * and readers see 540 by 960 until then.
 */
#include "engine/core/Screen.h"

namespace engine {
namespace {
int gWidth = 540;
int gHeight = 960;
float gDpi = 96;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
float Screen::dpi() { return gDpi; }
void Screen::SetSize(int width, int height) {
    gWidth = width;
    gHeight = height;
}
void Screen::SetDpi(float dpi) { gDpi = dpi; }

}  // namespace engine
