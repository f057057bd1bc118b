// The GL back end's resources (GlBackendImpl.h): GPU copies of meshes and
// textures, kept by the object's id and rebuilt when its version changes,
// dropped when nothing has drawn them for kEvictAfterFrames; the frame's
// uniform bytes (the frame's block, then one block per material, each at the
// driver's alignment); and the stream buffers, grown but never shrunk, that
// take each frame's data in one upload.
//
// [SECTION] index: Meshes and textures, Uniform blocks, Materials, Eviction.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "engine/render/Material.h"
#include "engine/render/detail/GlBackendImpl.h"

namespace engine {

using namespace gl;

namespace {

GLenum StencilFunc(int comp) {
    switch (static_cast<CompareFunction>(comp)) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// Stencil operations numbered as material data gives them in "_StencilOp".
GLenum StencilOp(int op) {
    switch (op) {
        case 1: return GL_ZERO;
        case 2: return GL_REPLACE;
        case 3: return GL_INCR;
        case 4: return GL_DECR;
        case 5: return GL_INVERT;
        case 6: return GL_INCR_WRAP;
        case 7: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

}  // namespace

// [SECTION] Meshes and textures

void GlBackend::Impl::FreeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    GLuint b[] = {m.vbo, m.ibo};
    glDeleteBuffers(2, b);
}

GlBackend::Impl::GpuMesh& GlBackend::Impl::MeshFor(const Mesh& mesh) {
    GpuMesh& g = meshes[mesh.id()];
    g.used = frame;
    if (g.version == mesh.version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        MeshAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = GLsizei(mesh.indices.size());
    g.version = mesh.version();
    return g;
}

GLuint GlBackend::Impl::TextureFor(const Texture* t) {
    if (!t) t = &white;
    GpuTexture& g = textures[t->id()];
    g.used = frame;
    if (g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->alphaOnly()) {
#if defined(__EMSCRIPTEN__)
        // WebGL 2 has no texture swizzle: white texels with the alpha.
        std::vector<std::uint8_t> rgba(t->pixels().size() * 4, 255);
        for (std::size_t i = 0; i < t->pixels().size(); ++i) rgba[i * 4 + 3] = t->pixels()[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
#else
        // One byte a texel instead of four: the glyph atlas is 1 MB
        // rather than 4 in the driver. Read back as (1, 1, 1, a).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width(), t->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     t->pixels().data());
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        for (int c = 0; c < 4; ++c) glTexParameteri(GL_TEXTURE_2D, GLenum(GL_TEXTURE_SWIZZLE_R + c), swizzle[c]);
#endif
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->pixels().data());
    }
    GLint filter = t->linearFilter ? GL_LINEAR : GL_NEAREST;
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t->version();
    return g.id;
}

void GlBackend::Impl::BindTexture(int unit, const Texture* t) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, TextureFor(t));
}

// [SECTION] Uniform blocks

GLintptr GlBackend::Impl::MaterialBlockFor(const Material& m, const Mesh& mesh) {
    auto [it, added] = materialBlocks.try_emplace(m.id(), 0);
    if (!added) return it->second;
    MaterialBlock b;
    b.color = V(m.GetColor("_Color"));
    b.emission = V(m.GetColor("_EmissionColor"));
    b.params = {m.GetFloat("_Rim"), std::clamp(m.GetFloat("_Glossiness"), 0.0f, 1.0f),
                m.GetTexture("_MainTex") ? 1.0f : 0.0f, m.shader() == "unlit" ? 1.0f : 0.0f};
    b.params2 = {m.GetTexture("_EmissionMap") ? 1.0f : 0.0f, 1, 0, 0};
    if (m.HasProperty("_ManualControl")) {
        // The melt line as a share of the mesh's height (a melting block
        // has a material of its own, so its mesh is the one drawn with it).
        Bounds bounds = mesh.bounds();
        b.params2.y = std::clamp(m.GetFloat("_ManualControl"), 0.0f, 1.0f);
        b.params2.z = bounds.min.y;
        b.params2.w = 1.0f / std::max(1e-4f, bounds.size().y);
    }
    it->second = AppendUniforms(&b, sizeof b);
    return it->second;
}

GLintptr GlBackend::Impl::AppendUniforms(const void* data, std::size_t bytes) {
    std::size_t at = (uniformBytes.size() + std::size_t(uniformAlign) - 1) / std::size_t(uniformAlign) *
                     std::size_t(uniformAlign);
    uniformBytes.resize(at + bytes);
    std::memcpy(uniformBytes.data() + at, data, bytes);
    return GLintptr(at);
}

void GlBackend::Impl::Upload(StreamBuffer& b, GLenum target, const void* data, std::size_t bytes) {
    glBindBuffer(target, b.id);
    if (GLsizeiptr(bytes) > b.capacity) {
        b.capacity = std::max<GLsizeiptr>(GLsizeiptr(bytes), b.capacity * 3 / 2);
        glBufferData(target, b.capacity, nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

// [SECTION] Materials

void GlBackend::Impl::BindMaterial(const Batch& batch) {
    const Material& m = *batch.material;
    glBindBufferRange(GL_UNIFORM_BUFFER, 1, slot->uniforms.id, batch.uniforms, sizeof(MaterialBlock));
    BindTexture(0, m.GetTexture("_MainTex"));
    BindTexture(1, m.GetTexture("_EmissionMap"));
    int comp = m.HasProperty("_StencilComp") ? m.GetInt("_StencilComp") : int(CompareFunction::Always);
    int op = m.GetInt("_StencilOp");
    if ((comp == int(CompareFunction::Always) || comp == int(CompareFunction::Disabled)) && op == 0) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(StencilFunc(comp), m.GetInt("_Stencil"), 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, StencilOp(op));
    }
}

// [SECTION] Eviction

void GlBackend::Impl::Evict() {
    if (frame % 60 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();)
        if (frame - it->second.used > kEvictAfterFrames) {
            FreeMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    for (auto it = textures.begin(); it != textures.end();)
        if (frame - it->second.used > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
}

}  // namespace engine
