// Texture: an RGBA8 image in memory (one alpha byte a texel when made
// AlphaOnly), rows bottom to top (v = 0 is the bottom
// edge, as texture coordinates run on meshes and in the UI's uv rects). The
// GL back end uploads it on first use, keyed by `id()`, and again when
// `version()` changes. Loading a missing or broken file logs a "render" warning
// and gives a 1x1 white texture, so a bad asset shows as a plain surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture {
public:
    Texture();
    Texture(int width, int height, Color fill = {});
    // Only alpha matters (white otherwise): memory and the GPU copy keep one
    // byte a texel, and pixels() holds just the alphas.
    static std::shared_ptr<Texture> AlphaOnly(int width, int height, float alpha = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }  // MarkChanged after editing
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    int channels() const { return alphaOnly_ ? 1 : 4; }
    bool alphaOnly() const { return alphaOnly_; }
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    void MarkChanged() { ++version_; }

    bool linearFilter = true;
    bool repeat = false;

    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

    // PNG/JPEG/... through stb_image; relative paths resolve against the data folder.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // Loaded once per path and shared.
    static std::shared_ptr<Texture> Shared(const std::string& path);
    static const Texture& White();

private:
    int width_ = 1, height_ = 1;
    bool alphaOnly_ = false;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 0;
};

// The data folder: $FORGEFALL_DATA_DIR, else "data" under the working folder.
std::string DataPath(const std::string& relative);

}  // namespace engine
