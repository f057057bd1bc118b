// Linked into every test program: tests never need a display, whether they
// are started by ctest, ./test or by hand.
#include <cstdlib>

namespace {
const bool kOffscreen = [] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();
}  // namespace
