// The GL back end's batches (GlBackendImpl.h): each frame the queue's meshes
// are culled against the view, then opaque ones sorted by material, mesh and
// depth into instanced batches, small meshes merged into one world-space
// batch per material, see-through ones kept far to near, and the shadow
// casters grouped by mesh (built once the shadow map knows which it
// redraws). The casters and the scene each go up in one upload per buffer:
// the casters' first, so the shadow map is drawn while the scene's batches
// are built.
//
// [SECTION] index: Sorting, Building, Merged meshes, Drawing.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/detail/GlBackendImpl.h"

namespace engine {

using namespace gl;

// [SECTION] Sorting

void GlBackend::Impl::SortDraws(const RenderQueue& q, const Camera& cam) {
    casters.clear();
    stillCasters.clear();
    shadowGeometry.instances.clear();
    shadowGeometry.vertices.clear();
    shadowGeometry.indices.clear();
    std::vector<int>& order = opaqueOrder;
    std::vector<int>& blended = blendedOrder;
    order.clear();
    blended.clear();
    order.reserve(q.meshes.size());
    std::vector<int> offscreenCasters;
    // The view's six planes (from the view-projection's rows), for
    // skipping meshes whose bounding sphere is wholly outside.
    Mat4 vp = glm::transpose(cam.ViewProjection());
    Vec4 planes[6] = {vp[3] + vp[0], vp[3] - vp[0], vp[3] + vp[1], vp[3] - vp[1], vp[3] + vp[2], vp[3] - vp[2]};
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
    culled = 0;
    for (int i = 0; i < int(q.meshes.size()); ++i) {
        const MeshDraw& d = q.meshes[std::size_t(i)];
        if (!d.mesh || !d.material || d.mesh->indices.empty()) continue;
        Bounds local = d.mesh->bounds();
        Vec3 center = Vec3(d.model * Vec4(local.center(), 1));
        float scale = std::max({glm::length(Vec3(d.model[0])), glm::length(Vec3(d.model[1])),
                                glm::length(Vec3(d.model[2]))});
        float radius = glm::length(local.size()) * 0.5f * scale;
        bool outside = false;
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), center) + p.w < -radius) outside = true;
        if (outside) {
            ++culled;
            if (d.castShadows && !d.material->transparent()) offscreenCasters.push_back(i);
            continue;
        }
        if (d.material->transparent())
            blended.push_back(i);
        else
            order.push_back(i);
    }
    Vec3 eye = cam.transform().position();
    Vec3 forward = cam.transform().forward();
    // Near to far inside each batch, so the depth test rejects hidden
    // fragments before they are shaded.
    std::vector<float> depth(q.meshes.size());
    for (int i : order) depth[std::size_t(i)] = glm::dot(Vec3(q.meshes[std::size_t(i)].model[3]) - eye, forward);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const MeshDraw& x = q.meshes[std::size_t(a)];
        const MeshDraw& y = q.meshes[std::size_t(b)];
        if (x.material->id() != y.material->id()) return x.material->id() < y.material->id();
        if (x.mesh->id() != y.mesh->id()) return x.mesh->id() < y.mesh->id();
        return depth[std::size_t(a)] < depth[std::size_t(b)];
    });
    std::sort(blended.begin(), blended.end(), [&](int a, int b) {
        float da = glm::dot(Vec3(q.meshes[std::size_t(a)].model[3]) - eye, forward);
        float db = glm::dot(Vec3(q.meshes[std::size_t(b)].model[3]) - eye, forward);
        return da > db;
    });
    // Every material's block goes up with the frame's, before the shadow
    // map is drawn; the batches find theirs placed.
    for (const std::vector<int>* list : {&order, &blended})
        for (int i : *list) MaterialBlockFor(*q.meshes[std::size_t(i)].material, *q.meshes[std::size_t(i)].mesh);
    // Shadow casters: the same instances, grouped by mesh only. Their
    // batches wait for PrepareShadows, which knows which of them the map
    // needs this frame.
    castList = offscreenCasters;  // shadows reach in from outside the view
    for (int i : order)
        if (q.meshes[std::size_t(i)].castShadows) castList.push_back(i);
    // The map only needs outlines: a coarser stand-in where there is one.
    auto casterMesh = [&](int i) {
        const MeshDraw& d = q.meshes[std::size_t(i)];
        return d.shadowMesh && !d.shadowMesh->indices.empty() ? d.shadowMesh : d.mesh;
    };
    std::sort(castList.begin(), castList.end(),
              [&](int a, int b) { return casterMesh(a)->id() < casterMesh(b)->id(); });
    casterMeshes.clear();
    casterKey.clear();
    casterModels.clear();
    for (int i : castList) {
        const Mesh* mesh = casterMesh(i);
        casterMeshes.push_back(mesh);
        casterKey.insert(casterKey.end(), {mesh->id(), mesh->version()});
        casterModels.push_back(q.meshes[std::size_t(i)].model);
    }
}

// [SECTION] Building

// Batches of the casters whose `pick` is set (by their place in casterMeshes).
void GlBackend::Impl::BuildCasters(const std::vector<char>& pick, std::vector<Batch>& out) {
    out.clear();
    std::size_t merged = SIZE_MAX;
    for (std::size_t k = 0; k < casterMeshes.size(); ++k) {
        if (!pick[k]) continue;
        const Mesh* mesh = casterMeshes[k];
        const Mat4& model = casterModels[k];
        Geometry& g = shadowGeometry;
        if (mesh->vertices.size() <= kMergeVertices) {
            if (merged == SIZE_MAX) {
                merged = out.size();
                out.push_back({nullptr, nullptr, int(g.indices.size()), 0});
            }
            out[merged].count += AppendMerged(*mesh, model, g);
        } else if (!out.empty() && out.back().mesh == mesh) {
            ++out.back().count;
            g.instances.push_back(model);
        } else {
            out.push_back({mesh, nullptr, int(g.instances.size()), 1});
            g.instances.push_back(model);
        }
    }
}

void GlBackend::Impl::BuildBatches(const RenderQueue& q) {
    opaque.clear();
    transparent.clear();
    Geometry& g = sceneGeometry;
    g.instances.clear();
    g.vertices.clear();
    g.indices.clear();
    // `merge`: small meshes join one merged batch per material (the
    // list comes grouped by material). See-through meshes keep their
    // far-to-near order instead.
    auto emit = [&](const std::vector<int>& list, std::vector<Batch>& out, bool merge) {
        std::size_t merged = SIZE_MAX;
        for (int i : list) {
            const MeshDraw& d = q.meshes[std::size_t(i)];
            if (merged != SIZE_MAX && out[merged].material != d.material) merged = SIZE_MAX;
            if (merge && Mergeable(*d.mesh, *d.material)) {
                if (merged == SIZE_MAX) {
                    merged = out.size();
                    out.push_back({nullptr, d.material, int(g.indices.size()), 0,
                                   MaterialBlockFor(*d.material, *d.mesh)});
                }
                out[merged].count += AppendMerged(*d.mesh, d.model, g);
            } else if (!out.empty() && out.back().mesh == d.mesh && out.back().material == d.material) {
                ++out.back().count;
                g.instances.push_back(d.model);
            } else {
                out.push_back({d.mesh, d.material, int(g.instances.size()), 1, MaterialBlockFor(*d.material, *d.mesh)});
                g.instances.push_back(d.model);
            }
        }
    };
    emit(opaqueOrder, opaque, true);
    emit(blendedOrder, transparent, false);
}

void GlBackend::Impl::Upload(const Geometry& g, GeometryBuffers& to) {
    Upload(to.instances, GL_ARRAY_BUFFER, g.instances.data(), g.instances.size() * sizeof(Mat4));
    if (!g.indices.empty()) {
        Upload(to.vertices, GL_ARRAY_BUFFER, g.vertices.data(), g.vertices.size() * sizeof(Vertex));
        glBindVertexArray(to.vao);  // the index buffer binding is the array's
        Upload(to.indices, GL_ELEMENT_ARRAY_BUFFER, g.indices.data(), g.indices.size() * sizeof(std::uint32_t));
        glBindVertexArray(0);
    }
}

// [SECTION] Merged meshes

// A melting block's material places its melt line by the mesh's own
// height, so its mesh must stay in its own space.
bool GlBackend::Impl::Mergeable(const Mesh& mesh, const Material& material) {
    return mesh.vertices.size() <= kMergeVertices && !material.HasProperty("_ManualControl");
}

// Appends `mesh` moved by `model` to merged meshes; returns the indices
// added. Normals take the cofactor, as the lit shader does
// for instances (it normalises them).
int GlBackend::Impl::AppendMerged(const Mesh& mesh, const Mat4& model, Geometry& to) {
    glm::mat3 l(model);
    glm::mat3 normals(glm::cross(l[1], l[2]), glm::cross(l[2], l[0]), glm::cross(l[0], l[1]));
    if (glm::dot(l[0], glm::cross(l[1], l[2])) < 0) normals = -normals;
    auto base = static_cast<std::uint32_t>(to.vertices.size());
    for (const Vertex& v : mesh.vertices) {
        Vertex w = v;
        w.position = Vec3(model * Vec4(v.position, 1));
        w.normal = normals * v.normal;
        to.vertices.push_back(w);
    }
    for (std::uint32_t i : mesh.indices) to.indices.push_back(base + i);
    return int(mesh.indices.size());
}

// [SECTION] Drawing

void GlBackend::Impl::DrawBatch(const Batch& b, const GeometryBuffers& from) {
    if (!b.mesh) {
        glBindVertexArray(from.vao);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttrib4f(4 + i, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f,
                             i == 3 ? 1.0f : 0.0f);
        glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT, Offset(std::size_t(b.first) * sizeof(std::uint32_t)));
        ++drawCalls;
        return;
    }
    GpuMesh& g = MeshFor(*b.mesh);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, from.instances.id);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                              Offset(std::size_t(b.first) * sizeof(Mat4) + i * sizeof(Vec4)));
    glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, b.count);
    ++drawCalls;
}

}  // namespace engine
