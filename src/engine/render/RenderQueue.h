// RenderQueue: what the scene's renderer components hand the back end each
// frame. Plain data, so components need no graphics API, the null back end
// can count what would be drawn, and the GL back end can sort and batch it
// (by material, instancing repeated meshes) in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Mesh;
class Material;
class Texture;
class Camera;
class RenderQueue;

// A mesh with a material at a world matrix.
struct MeshDraw {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Mat4 model{1};
    int layer = 0;
    bool castShadows = true;
    const Mesh* shadowMesh = nullptr;  // a coarser stand-in for the shadow map; null: `mesh`
};

// A camera-facing square (particles), in world space.
struct BillboardDraw {
    Vec3 position{0};
    float size = 1;
    float rotation = 0;  // degrees about the view axis
    Color color;
    const Texture* texture = nullptr;  // null: a soft round dot
    bool additive = false;
};

// A polyline of constant width facing the camera (line renderers, trails,
// debug lines).
struct LineDraw {
    std::vector<Vec3> points;
    float width = 0.1f;
    Color color;
    bool overlay = false;  // drawn over the scene without depth test
    // Where set, width and colour blend from the fields above at the first
    // point to these at the last.
    std::optional<float> endWidth;
    std::optional<Color> endColor;
    bool loop = false;     // joins the last point back to the first
};

// Text laid in world space: the text's centre at the matrix origin, one world
// unit per `fontSize` pixels scaled by the matrix.
struct WorldTextDraw {
    Mat4 model{1};
    std::string text;
    float fontSize = 32;
    Color color;
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 1};
};

class RenderQueue {
public:
    std::vector<MeshDraw> meshes;
    std::vector<BillboardDraw> billboards;
    std::vector<LineDraw> lines;
    std::vector<WorldTextDraw> texts;

    void Clear() {
        meshes.clear();
        billboards.clear();
        lines.clear();
        texts.clear();
    }
};

// Base of every component that draws in the 3D scene. The back end asks each
// active and enabled one to submit what it shows this frame.
class Renderer : public Component {
public:
    virtual void Submit(RenderQueue& queue, const Camera& camera) = 0;
};

}  // namespace engine
