#include "engine/render/RenderBackend.h"

#include <algorithm>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"

namespace engine {

Color PixelImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

const Camera* RenderBackend::Gather(Scene& scene, const DrawList2D* ui) {
    queue_.Clear();
    camera_ = Camera::main();
    stats_ = {};
    stats_.frame = scene.clock().frameCount;
    if (camera_) {
        for (Renderer* r : scene.FindObjectsOfType<Renderer>())
            if (r->enabled()) r->Submit(queue_, *camera_);
    }
    if (Debug::developmentViews()) Debug::Collect(queue_, scene.clock().realtime);
    stats_.meshes = int(queue_.meshes.size());
    stats_.billboards = int(queue_.billboards.size());
    stats_.lines = int(queue_.lines.size());
    stats_.texts = int(queue_.texts.size());
    stats_.uiItems = ui ? int(ui->items.size()) : 0;
    return camera_;
}

bool WritePng(const std::string& path, const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height) * 4) {
        Log::Error("render", "SCREENSHOT: [{0}] has no pixels to write", path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        Log::Error("render", "SCREENSHOT: [{0}] could not be written", path);
        return false;
    }
    return true;
}

bool ReadImage(const std::string& path, PixelImage& out) {
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace engine
