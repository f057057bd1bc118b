/*
 * Turns renderer components into RenderQueue entries. A mesh renderer first resolves what it
 * draws: a mesh, either handed in by code or fetched from the shared cache by its description, and
 * a material, where its own instance wins over the shared one. Lines and text go to the queue
 * straight from their fields and transform. The lookups for the main light and the render settings
 * search the current scene and take the first enabled component.
 */
#include "engine/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

// [SECTION] MeshRenderer

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Renderer(other), mesh(other.mesh), materialName(other.materialName), castShadows(other.castShadows),
      mesh_(other.mesh_), shadowMesh_(other.shadowMesh_), built_(other.built_), explicitMesh_(other.explicitMesh_), shared_(other.instance_ ? other.instance_ : other.shared_) {}

// An explicit mesh stays even when `mesh` is edited; otherwise a difference from built_, the
// description last used, fetches both the mesh and its coarser shadow version again.
void MeshRenderer::PrepareMesh() {
    // Data or code may edit `mesh` at any time; comparing is cheap, building is not.
    if (!mesh_ || (!explicitMesh_ && !(built_ == mesh))) {
        built_ = mesh;
        explicitMesh_ = false;
        mesh_ = meshes::Shared(mesh);
        shadowMesh_ = meshes::Shared(meshes::Outline(mesh));
    }
}

void MeshRenderer::Resolve() {
    PrepareMesh();
    // The name is looked up only while shared_ is null, so changing materialName later has no
    // effect until SetSharedMaterial(nullptr) clears it.
    if (!shared_) {
        shared_ = scene().Service<MaterialLibrary>().Get(materialName);
    }
}

Material& MeshRenderer::sharedMaterial() {
    Resolve();
    return *shared_;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    shared_ = std::move(m);
    // An instance left in place would still be drawn instead of the new shared material.
    instance_.reset();
}

Material& MeshRenderer::material() {
    Resolve();
    if (!instance_) {
        instance_ = std::make_shared<Material>(*shared_);
        instance_->name = shared_->name + " (Instance)";
    }
    return *instance_;
}

// Null drops the instance, and drawing falls back to the shared material.
void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) { instance_ = std::move(m); }

const Mesh& MeshRenderer::sharedMesh() {
    Resolve();
    return *mesh_;
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> m) {
    mesh_ = std::move(m);
    explicitMesh_ = mesh_ != nullptr;  // kept until SetMesh again
    shadowMesh_.reset();
    // After a null, explicitMesh_ is false, so this goes back to the mesh that the description
    // names.
    if (!mesh_) Resolve();
}

Bounds MeshRenderer::worldBounds() {
    Bounds local = sharedMesh().bounds();
    const Mat4& m = transform().localToWorldMatrix();
    // Starts from a real corner, since a zero box would wrongly take in the world origin. All
    // eight corners count because rotation changes which are outermost: a unit cube turned 45
    // degrees about y spans about ±0.707 in x, not ±0.5.
    Bounds out{Vec3(m * Vec4(local.min, 1)), Vec3(m * Vec4(local.min, 1))};
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                    i & 4 ? local.max.z : local.min.z};
        Vec3 w = Vec3(m * Vec4(corner, 1));
        out.min = glm::min(out.min, w);
        out.max = glm::max(out.max, w);
    }
    return out;
}

void MeshRenderer::Submit(RenderQueue& queue, const Camera&) {
    Resolve();
    if (mesh_->indices.empty()) return;
    // The queue gets bare pointers, so mesh and material must outlive its use of them.
    queue.meshes.push_back({mesh_.get(), instance_ ? instance_.get() : shared_.get(),
                            transform().localToWorldMatrix(), gameObject().layer, castShadows, shadowMesh_.get()});
}

// [SECTION] LineRenderer

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < positionCount()) positions[std::size_t(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[std::size_t(index)] : Vec3(0);
}

void LineRenderer::Submit(RenderQueue& queue, const Camera&) {
    if (positions.size() < 2) return;
    LineDraw d;
    d.points = positions;
    if (!useWorldSpace) {
        const Mat4& m = transform().localToWorldMatrix();
        // Only the copy is moved to world space; `positions` stays local.
        for (auto& p : d.points) p = Vec3(m * Vec4(p, 1));
    }
    d.width = startWidth;
    d.color = startColor;
    d.endWidth = endWidth;
    d.endColor = endColor;
    d.loop = loop;
    queue.lines.push_back(std::move(d));
}

// [SECTION] TextMesh

void TextMesh::Submit(RenderQueue& queue, const Camera&) {
    if (text.empty()) return;
    // The scale applies before the transform, so it resizes the text without moving its origin.
    Mat4 m = glm::scale(transform().localToWorldMatrix(), Vec3(characterSize));
    queue.texts.push_back({m, text, fontSize, color, outlineWidth, outlineColor});
}

// [SECTION] Light and RenderSettings

Light* Light::main() {
    Scene* s = Scene::Current();
    if (!s) return nullptr;
    for (Light* l : s->FindObjectsOfType<Light>())
        if (l->enabled()) return l;
    return nullptr;
}

const RenderSettings& RenderSettings::Current() {
    static const RenderSettings defaults;
    Scene* s = Scene::Current();
    if (!s) return defaults;
    for (RenderSettings* r : s->FindObjectsOfType<RenderSettings>())
        if (r->enabled()) return *r;
    return defaults;
}

}  // namespace engine
