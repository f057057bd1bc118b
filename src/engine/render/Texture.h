// Texture: an RGBA8 image in memory, rows bottom to top (v = 0 is the bottom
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

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }  // MarkChanged after editing
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    void MarkChanged() { ++version_; }

    bool linearFilter = true;
    bool repeat = false;
    // Only alpha matters (white otherwise): the GPU copy keeps one channel.
    bool alphaOnly = false;

    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

    // PNG/JPEG/... through stb_image; relative paths resolve against the data folder.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // Loaded once per path and shared.
    static std::shared_ptr<Texture> Shared(const std::string& path);
    static const Texture& White();

private:
    int width_ = 1, height_ = 1;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 0;
};

// The data folder: $FORGEFALL_DATA_DIR, else "data" under the working folder.
std::string DataPath(const std::string& relative);

}  // namespace engine
