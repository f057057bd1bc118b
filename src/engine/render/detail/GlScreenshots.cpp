// The GL back end's screenshots: the default framebuffer read back at
// Screen's size as RGBA, rows flipped to top-down in place. Reads what was
// drawn last, so call it after the frame (and before the swap where a swap
// discards the back buffer).

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/detail/GlBackendImpl.h"

namespace engine {

bool GlBackend::ReadPixels(PixelImage& out) {
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    // Read straight into the image and flip it in place: one frame-sized
    // buffer rather than two at the moment of the screenshot.
    out.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        Log::Error("render", "SCREENSHOT: reading the frame back failed");
        out.pixels.clear();
        return false;
    }
    out.width = w;
    out.height = h;
    std::size_t row = std::size_t(w) * 4;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(out.pixels.begin() + std::ptrdiff_t(std::size_t(y) * row),
                         out.pixels.begin() + std::ptrdiff_t(std::size_t(y + 1) * row),
                         out.pixels.begin() + std::ptrdiff_t(std::size_t(h - 1 - y) * row));
    return true;
}

}  // namespace engine
