/*
 * Builds textures in memory as flat byte arrays, either four bytes a texel or one, and fills them
 * from a constant, single-pixel writes or an image file. Shared looks in a cache and falls back on
 * Load, which resolves its path through DataPath. Every texture takes its id in the sized
 * constructor, whichever way it is made.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include <stb_image.h>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Counts up and is atomic, so textures made on different threads get distinct ids, and a destroyed
// texture's id is not handed out again.
std::atomic<std::uint64_t> gNextTextureId{1};
// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5, then 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture() : Texture(1, 1) {}

Texture::Texture(int width, int height, Color fill)
    : width_(std::max(1, width)), height_(std::max(1, height)), id_(gNextTextureId++) {
    pixels_.resize(std::size_t(width_) * std::size_t(height_) * 4);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = ToByte(fill.r);
        pixels_[i + 1] = ToByte(fill.g);
        pixels_[i + 2] = ToByte(fill.b);
        pixels_[i + 3] = ToByte(fill.a);
    }
}

std::shared_ptr<Texture> Texture::AlphaOnly(int width, int height, float alpha) {
    auto t = std::make_shared<Texture>(1, 1);
    t->width_ = std::max(1, width);
    t->height_ = std::max(1, height);
    // From here the buffer holds one byte a texel, so 4x2 takes 8 bytes instead of 32; SetPixel
    // and GetPixel index by this flag.
    t->alphaOnly_ = true;
    t->pixels_.assign(std::size_t(t->width_) * std::size_t(t->height_), ToByte(alpha));
    return t;
}

void Texture::SetPixel(int x, int y, Color c) {
    // Writes outside the image are dropped, whereas GetPixel clamps to the nearest edge texel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (alphaOnly_) {
        pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = ToByte(c.a);
        return;
    }
    std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    pixels_[i] = ToByte(c.r);
    pixels_[i + 1] = ToByte(c.g);
    pixels_[i + 2] = ToByte(c.b);
    pixels_[i + 3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    if (alphaOnly_) return {1, 1, 1, pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] / 255.0f};
    std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

std::string DataPath(const std::string& relative) {
    // An absolute path bypasses the data folder; an empty environment variable counts as unset.
    if (!relative.empty() && relative[0] == '/') return relative;
    const char* dir = std::getenv("FORGEFALL_DATA_DIR");
    std::string base = dir && *dir ? dir : "data";
    return base + "/" + relative;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    std::string full = DataPath(path);
    int w = 0, h = 0, channels = 0;
    // The flag is global to stb_image and ReadImage clears it, so it is set before each load to
    // get rows bottom to top.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load(full.c_str(), &w, &h, &channels, 4);
    auto texture = std::make_shared<Texture>(1, 1);
    if (!data) {
        Log::Warning("render", "TEXTURE: [{0}] failed to load: {1}", full, stbi_failure_reason());
        return texture;
    }
    texture->width_ = w;
    texture->height_ = h;
    texture->pixels_.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    texture->MarkChanged();
    return texture;
}

std::shared_ptr<Texture> Texture::Shared(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    // Held through Load, so simultaneous requests for one path read the file once. A failed load
    // is cached too, and its placeholder stays for later calls.
    std::lock_guard lock(mutex);
    auto& slot = cache[path];
    if (!slot) slot = Load(path);
    return slot;
}

const Texture& Texture::White() {
    static const Texture white(1, 1);
    return white;
}

}  // namespace engine
