// GlBackend: the OpenGL ES 3.0 (or GL 3.3 core) renderer.
//
// Needs a current context when it is created and whenever it renders; it
// draws into the default framebuffer at Screen's size. One frame:
//   1. gather (RenderBackend::Gather)
//   2. shadow map from the main Light, fitted around what the camera looks at,
//      drawn only when a caster moved or the view changed (then only what
//      moved, over a copy of the casters that stand still) and handed to the
//      rasteriser before the scene's batches are built
//   3. opaque meshes sorted by material then mesh, each run one instanced draw
//      with the material's uniform block bound once
//   4. lines, world text, transparent meshes (back to front), billboards
//   5. the UI's 2D list on top, batched until the texture or clip changes
//      (large plain rectangles and the insides of large shapes with a plain
//      program)
// Draw calls are the cost on software rasterisers, hence the batching: 300
// copies of one item are one draw. Each frame's instances, sprites, UI and
// uniform blocks (the frame's and one per material) go up in one upload per
// buffer, and at most one frame is queued in the driver (a fence per frame).
// The lit shader is compiled per material feature set on first use. GPU
// copies of meshes and textures are kept by id and dropped when unused for a
// while.
#pragma once

#include <memory>

#include "engine/render/RenderBackend.h"

namespace engine {

class GlBackend final : public RenderBackend {
public:
    // `gles`: the context is OpenGL ES (else desktop GL core); picks the
    // shader dialect. Check `ok()`: false when a shader failed to build.
    explicit GlBackend(bool gles);
    ~GlBackend() override;
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    void RenderFrame(Scene& scene, const DrawList2D* ui) override;
    bool ReadPixels(PixelImage& out) override;
    const char* name() const override { return "gl"; }
    bool ok() const;

    // Draws only the 2D list over what is there (for frames without a scene).
    void RenderUi(const DrawList2D& ui);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
