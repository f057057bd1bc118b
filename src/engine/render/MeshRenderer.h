// The scene's drawing components: meshes, lines, world-space text, the
// directional light and the scene-wide look (ambient, fog, shadows).
//
// A MeshRenderer names its mesh by description (one shape, or parts merged
// into one mesh), cached so identical items share one mesh and draw
// instanced; `SetMesh` hands it any mesh instead. Its material is a shared one
// from the scene's MaterialLibrary by name until `material()` is asked for,
// which copies it into this renderer's own instance (see Material.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class MeshRenderer : public Renderer {
    ENGINE_COMPONENT(MeshRenderer)
public:
    MeshDesc mesh;
    std::string materialName = "Default";
    bool castShadows = true;

    template <class V>
    void Reflect(V& v) {
        v("mesh", mesh);
        v("material", materialName);
        v("castShadows", castShadows);
    }

    MeshRenderer() = default;
    // The copy draws what this one draws: its current material becomes the
    // copy's shared one, and the copy makes its own instance when asked.
    MeshRenderer(const MeshRenderer& other);

    // This renderer's own material, copied from the shared one on first call.
    Material& material();
    void SetMaterial(std::shared_ptr<Material> m);
    // The shared material (editing it changes every renderer sharing it).
    Material& sharedMaterial();
    void SetSharedMaterial(std::shared_ptr<Material> m);
    bool HasMaterialInstance() const { return instance_ != nullptr; }

    const Mesh& sharedMesh();
    void SetMesh(std::shared_ptr<const Mesh> m);
    // Builds (or finds) its meshes now rather than at its first draw. Safe
    // on a loading thread before the scene wakes: the mesh cache is
    // thread-safe, and it touches nothing else but this renderer.
    void PrepareMesh();
    // World-space bounds of the mesh.
    Bounds worldBounds();

    void Submit(RenderQueue& queue, const Camera& camera) override;

private:
    void Resolve();
    std::shared_ptr<const Mesh> mesh_;
    std::shared_ptr<const Mesh> shadowMesh_;  // null for a mesh set from code
    MeshDesc built_;          // the description mesh_ was made from
    bool explicitMesh_ = false;
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> instance_;
};

// A polyline through `positions` (world space, or the object's local space
// when useWorldSpace is off) with width and colour blended from start to end.
class LineRenderer : public Renderer {
    ENGINE_COMPONENT(LineRenderer)
public:
    std::vector<Vec3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor;
    Color endColor;
    bool useWorldSpace = true;
    bool loop = false;

    template <class V>
    void Reflect(V& v) {
        v("positions", positions);
        v("startWidth", startWidth);
        v("endWidth", endWidth);
        v("startColor", startColor);
        v("endColor", endColor);
        v("useWorldSpace", useWorldSpace);
        v("loop", loop);
    }

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(static_cast<std::size_t>(std::max(0, n))); }
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec3>& p) { positions = p; }
    void SetWidth(float w) { startWidth = endWidth = w; }
    void SetColors(Color start, Color end) { startColor = start; endColor = end; }

    void Submit(RenderQueue& queue, const Camera& camera) override;
};

// Text in the world, centred on the object; `fontSize` pixels of text make one
// world unit at characterSize 1 (before the object's scale).
class TextMesh : public Renderer {
    ENGINE_COMPONENT(TextMesh)
public:
    std::string text;
    float fontSize = 32;
    float characterSize = 1;
    Color color;
    float outlineWidth = 0;  // pixels at fontSize
    Color outlineColor{0, 0, 0, 1};

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("fontSize", fontSize);
        v("characterSize", characterSize);
        v("color", color);
        v("outlineWidth", outlineWidth);
        v("outlineColor", outlineColor);
    }

    void Submit(RenderQueue& queue, const Camera& camera) override;
};

// The directional light: it shines along its object's forward axis.
class Light : public Component {
    ENGINE_COMPONENT(Light)
public:
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 0.8f;
    float shadowStrength = 0.6f;  // 0: no shadows
    bool shadows = true;

    template <class V>
    void Reflect(V& v) {
        v("color", color);
        v("intensity", intensity);
        v("shadowStrength", shadowStrength);
        v("shadows", shadows);
    }

    // The first enabled light of the current scene, or null.
    static Light* main();
};

// The scene-wide look. Without one in the scene the back end uses these
// defaults; fog blends to fogColor, or to the camera's background colour when
// fogUsesBackground is on.
class RenderSettings : public Component {
    ENGINE_COMPONENT(RenderSettings)
public:
    Color ambientSky{0.44f, 0.47f, 0.54f, 1};
    Color ambientGround{0.26f, 0.25f, 0.23f, 1};
    bool fog = true;
    bool fogUsesBackground = true;
    Color fogColor{0.7f, 0.8f, 0.9f, 1};
    float fogStart = 20;
    float fogEnd = 60;
    Color rimColor{1, 1, 1, 1};
    float shadowDistance = 30;  // metres around the view covered by the shadow map
    bool softShadows = true;    // the shadow map's compare is filtered (a soft edge) rather than nearest

    template <class V>
    void Reflect(V& v) {
        v("ambientSky", ambientSky);
        v("ambientGround", ambientGround);
        v("fog", fog);
        v("fogUsesBackground", fogUsesBackground);
        v("fogColor", fogColor);
        v("fogStart", fogStart);
        v("fogEnd", fogEnd);
        v("rimColor", rimColor);
        v("shadowDistance", shadowDistance);
        v("softShadows", softShadows);
    }

    // The scene's settings, or the defaults when it has none.
    static const RenderSettings& Current();
};

}  // namespace engine
