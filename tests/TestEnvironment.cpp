// Linked into every test program: tests never need a display, whether they
// are started by ctest, ./test or by hand, and never play through a real
// sound card (a test that wants another audio driver sets its own).
#include <cstdlib>

namespace {
const bool kOffscreen = [] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
