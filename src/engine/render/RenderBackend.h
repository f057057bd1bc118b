// RenderBackend: draws one frame of a scene with the UI's 2D list on top.
//
// Both back ends gather the frame the same way (`Gather`): the main camera,
// every active and enabled Renderer's submissions and, in development views,
// the debug lines. The null back end stops there, so headless runs, tests and
// benchmarks can count what would be drawn; the GL back end sorts by material,
// batches and instances it (see GlBackend.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawList2D.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Scene;

struct FrameStats {
    int meshes = 0;       // mesh draws submitted
    int batches = 0;      // GL draw calls for meshes (instanced batches)
    int drawCalls = 0;    // every GL draw call of the frame
    int culled = 0;       // mesh draws outside the view, not drawn (shadows still cast)
    int shadowMapRenders = 0;  // times the back end has drawn its shadow map (kept while nothing moves)
    int billboards = 0;
    int lines = 0;
    int texts = 0;
    int uiItems = 0;
    std::int64_t frame = 0;
};

// An RGBA8 image, rows top to bottom (as image files store them).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    Color At(int x, int y) const;  // x from the left, y from the top
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // `ui` may be null (no canvas in the scene).
    virtual void RenderFrame(Scene& scene, const DrawList2D* ui) = 0;
    // The last rendered frame as it is on the screen; false when the back end
    // has no pixels (null back end) or reading failed.
    virtual bool ReadPixels(PixelImage& out) = 0;
    virtual const char* name() const = 0;

    const RenderQueue& queue() const { return queue_; }
    const Camera* camera() const { return camera_; }
    const FrameStats& stats() const { return stats_; }

protected:
    // Fills queue_ and camera_ for this frame; returns the camera (may be null).
    const Camera* Gather(Scene& scene, const DrawList2D* ui);

    RenderQueue queue_;
    const Camera* camera_ = nullptr;
    FrameStats stats_;
};

class NullBackend final : public RenderBackend {
public:
    void RenderFrame(Scene& scene, const DrawList2D* ui) override { Gather(scene, ui); }
    bool ReadPixels(PixelImage&) override { return false; }
    const char* name() const override { return "null"; }
};

// Writes a PNG; logs a "render" error naming the path and returns false on failure.
bool WritePng(const std::string& path, const PixelImage& image);
// Reads a PNG (or any stb_image format) into rows top to bottom.
bool ReadImage(const std::string& path, PixelImage& out);

}  // namespace engine
