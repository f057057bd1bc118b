#include "engine/render/GlBackend.h"

// [SECTION] index: Setup, Resources, Shadows, Meshes, Sprites (lines,
// billboards, world text), UI, Frame.

#include <epoxy/gl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/GlShaders.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

struct FrameBlock {
    Mat4 viewProj{1};
    Mat4 lightViewProj{1};
    Vec4 cameraPos{0};
    Vec4 lightDir{0, -1, 0, 1};
    Vec4 lightColor{1};
    Vec4 ambientSky{0.5f};
    Vec4 ambientGround{0.3f};
    Vec4 fogColor{0};
    Vec4 fogParams{0};
    Vec4 rimColor{1};
};

struct MaterialBlock {
    Vec4 color{1};
    Vec4 emission{0};
    Vec4 params{0};
    Vec4 params2{0};
};

struct SpriteVertex {
    Vec3 pos;
    Vec2 uv;
    Vec4 color;
    Vec4 outline;
    Vec2 sdf;
};

struct UiVertex {
    Vec2 pos;
    Vec2 local;
    Vec2 half;
    Vec2 uv;
    Vec4 color;
    Vec4 outline;
    Vec4 shape;
    Vec4 fill;
};

// The map is fitted to the casters in view and its compare is filtered: at
// 512 the shadows look as they did at 768 and 1024 on a phone screen, and the
// stacked blocks, drawn over one another from the light, cost under half the
// depth pixels of 768.
constexpr int kShadowSize = 512;
constexpr std::int64_t kEvictAfterFrames = 240;
// Frames the driver may still be drawing while the next one is built. Each
// has its own stream buffers, so filling them never waits on a frame in
// flight, and waiting for the oldest frame's fence bounds the queue: a
// software rasteriser with no real swap would otherwise queue frame after
// frame, each holding its binned triangles (hundreds of MB).
constexpr int kFramesInFlight = 1;
// A software rasteriser bins a whole frame before it shades any of it; handing
// it the opaque pass in parts of this many triangles lets its threads shade
// one part while this thread bins the next (about 1.5 ms of 13 at 540x960).
constexpr long kFlushTriangles = 4000;
// Meshes up to this many vertices are moved into place here and drawn
// together, one draw per material: the software rasteriser spends about
// 11 us on each instance of an instanced draw, as long as this thread takes
// to move a thousand vertices.
constexpr std::size_t kMergeVertices = 512;

const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Float attribute `index` of `count` components at byte `offset` of a vertex
// of type V, in the bound array buffer.
template <class V>
void FloatAttribute(GLuint index, GLint count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(V), Offset(offset));
}

// A mesh vertex's position, normal, colour and uv at locations 0 to 3 of the
// bound array buffer, as the lit and depth shaders read them.
void MeshAttributes() {
    FloatAttribute<Vertex>(0, 3, offsetof(Vertex, position));
    FloatAttribute<Vertex>(1, 3, offsetof(Vertex, normal));
    FloatAttribute<Vertex>(2, 4, offsetof(Vertex, color));
    FloatAttribute<Vertex>(3, 2, offsetof(Vertex, uv));
}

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

Vec4 V(Color c) { return c.ToVec4(); }

}  // namespace

struct GlBackend::Impl {
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        std::uint64_t version = ~0ull;
        std::int64_t used = 0;
    };
    // A buffer kept at the largest size a frame has needed and refilled in
    // place, so steady frames allocate nothing in the driver.
    struct StreamBuffer {
        GLuint id = 0;
        GLsizeiptr capacity = 0;
    };
    struct FrameSlot {
        GLsync fence = nullptr;
        StreamBuffer instances, sprites, ui, uniforms, mergedVertices, mergedIndices;
        GLuint spriteVao = 0, uiVao = 0, mergedVao = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        std::uint64_t version = ~0ull;
        std::int64_t used = 0;
    };
    // An instanced draw of `mesh` (`count` instances from `first`), or with
    // no mesh, `count` indices from `first` of the frame's merged meshes.
    struct Batch {
        const Mesh* mesh;
        const Material* material;
        int first;
        int count;
        GLintptr uniforms = 0;  // the material's block in this frame's uniform buffer
    };
    struct SpriteRun {
        const Texture* texture;
        bool additive;
        int first;
        int count;
    };

    bool gles;
    bool ok = true;
    std::int64_t frame = 0;

    std::unordered_map<unsigned, GLuint> litPrograms;  // by LitFeature bits
    GLuint litProgram = 0, depthProgram = 0, spriteProgram = 0, uiProgram = 0;
    GLint spriteFog = -1, uiScreen = -1;
    FrameSlot slots[kFramesInFlight];
    FrameSlot* slot = &slots[0];
    GLintptr uniformAlign = 256;
    GLuint shadowFbo = 0, shadowTex = 0;

    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    // This frame's uniform blocks: the frame's at 0, then one per material.
    std::vector<std::uint8_t> uniformBytes;
    std::unordered_map<std::uint64_t, GLintptr> materialBlocks;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    Texture white{1, 1};
    Texture dot{64, 64};

    FrameBlock frameBlock;
    std::vector<Mat4> instances;
    std::vector<Batch> opaque, transparent, casters;
    std::vector<Vertex> mergedVertices;
    std::vector<std::uint32_t> mergedIndices;
    std::vector<SpriteVertex> sprites;
    std::vector<SpriteRun> spriteRuns;
    // Runs of the three sprite passes: in the scene's depth, over the
    // see-through meshes, and on top of everything.
    std::size_t spritePass[4] = {0, 0, 0, 0};
    std::size_t runFloor = 0;  // runs below this belong to an earlier pass
    std::vector<UiVertex> ui;
    int drawCalls = 0;
    int culled = 0;
    bool shadowValid = false;
    int shadowRenders = 0;
    // The shadow casters this frame and when the map was drawn: mesh and
    // version, and where each one stands.
    std::vector<std::uint64_t> casterKey, lastCasterKey;
    std::vector<Mat4> casterModels, lastCasterMatrices;
    Mat4 lastLightViewProj{0};
    bool reportedError = false;

    explicit Impl(bool es) : gles(es) {
        // The default billboard: a soft round dot.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                float d = glm::length(Vec2(float(x) + 0.5f, float(y) + 0.5f) - Vec2(32)) / 32.0f;
                float a = std::clamp(1.0f - d, 0.0f, 1.0f);
                dot.SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
            }
        dot.MarkChanged();
        Setup();
    }

    ~Impl() {
        for (auto& [id, m] : meshes) FreeMesh(m);
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [key, p] : litPrograms)
            if (p && p != litProgram) glDeleteProgram(p);
        GLuint programs[] = {litProgram, depthProgram, spriteProgram, uiProgram};
        for (GLuint p : programs)
            if (p) glDeleteProgram(p);
        for (FrameSlot& f : slots) {
            if (f.fence) glDeleteSync(f.fence);
            GLuint buffers[] = {f.instances.id, f.sprites.id, f.ui.id, f.uniforms.id, f.mergedVertices.id,
                                f.mergedIndices.id};
            glDeleteBuffers(6, buffers);
            GLuint vaos[] = {f.spriteVao, f.uiVao, f.mergedVao};
            glDeleteVertexArrays(3, vaos);
        }
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
    }

    // [SECTION] Setup

    GLuint CompileStage(GLenum stage, const std::string& source, const char* what) {
        GLuint s = glCreateShader(stage);
        const char* text = source.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint okStatus = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &okStatus);
        if (!okStatus) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error("render", "SHADER: {0} failed to compile: {1}", what, log);
            ok = false;
        }
        return s;
    }

    GLuint Program(const char* what, std::string vs, std::string fs, const std::string& defines = {}) {
        std::string version = (gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                    : "#version 330 core\n") + defines;
        std::string fsVersion = gles ? version + "precision highp sampler2DShadow;\n" : version;
        GLuint v = CompileStage(GL_VERTEX_SHADER, version + vs, what);
        GLuint f = CompileStage(GL_FRAGMENT_SHADER, fsVersion + fs, what);
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[2048] = {};
            glGetProgramInfoLog(p, sizeof log, nullptr, log);
            Log::Error("render", "SHADER: {0} failed to link: {1}", what, log);
            ok = false;
        }
        auto bindBlock = [&](const char* block, GLuint point) {
            GLuint index = glGetUniformBlockIndex(p, block);
            if (index != GL_INVALID_INDEX) glUniformBlockBinding(p, index, point);
        };
        bindBlock("Frame", 0);
        bindBlock("MaterialBlock", 1);
        glUseProgram(p);
        auto unit = [&](const char* sampler, int u) {
            GLint loc = glGetUniformLocation(p, sampler);
            if (loc >= 0) glUniform1i(loc, u);
        };
        unit("uMainTex", 0);
        unit("uTex", 0);
        unit("uEmissionMap", 1);
        unit("uAtlas", 1);
        unit("uShadowMap", 2);
        return p;
    }

    enum LitFeature : unsigned {
        kUnlit = 1, kMainTex = 2, kEmissionMap = 4, kGloss = 8, kRim = 16, kShadows = 32, kMelt = 64,
    };

    // The lit shader with only the features in `key`, built on first use; a
    // variant that fails to build falls back to the plain one.
    GLuint LitProgram(unsigned key) {
        auto it = litPrograms.find(key);
        if (it != litPrograms.end()) return it->second;
        static const std::pair<unsigned, const char*> names[] = {
            {kUnlit, "#define UNLIT\n"}, {kMainTex, "#define MAIN_TEX\n"}, {kEmissionMap, "#define EMISSION_MAP\n"},
            {kGloss, "#define GLOSS\n"}, {kRim, "#define RIM\n"},       {kShadows, "#define SHADOWS\n"},
            {kMelt, "#define MELT\n"}};
        std::string defines;
        for (const auto& [bit, line] : names)
            if (key & bit) defines += line;
        using namespace glsl;
        std::string block = kFrameBlock, material = kMaterialBlock;
        bool wasOk = ok;
        GLuint p = Program("lit", block + material + kLitVertex, block + material + kLitFragment, defines);
        if (!ok && key != 0) {
            glDeleteProgram(p);
            ok = wasOk;
            p = LitProgram(0);
        }
        litPrograms[key] = p;
        return p;
    }

    // What the material's shader needs, with the frame's shadow mode.
    unsigned LitKey(const Material& m, unsigned shadowBits) const {
        // Scenery nothing casts onto skips the shadow lookup, a fifth of a lit pixel.
        unsigned key = m.shader() == "unlit"              ? unsigned(kUnlit)
                       : m.GetFloat("_ReceiveShadows") > 0 ? shadowBits
                                                           : 0u;
        if (m.GetTexture("_MainTex")) key |= kMainTex;
        if (m.GetTexture("_EmissionMap")) key |= kEmissionMap;
        if (key & kUnlit) return key;
        if (m.GetFloat("_Glossiness") > 0) key |= kGloss;
        if (m.GetFloat("_Rim") != 0) key |= kRim;
        if (m.HasProperty("_ManualControl")) key |= kMelt;
        return key;
    }

    // Soft shadows: the sampler's linear filter blends four compared texels.
    int shadowFilter = -1;
    void SetShadowFilter(bool soft) {
        if (shadowFilter == int(soft)) return;
        shadowFilter = int(soft);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, soft ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, soft ? GL_LINEAR : GL_NEAREST);
    }

    void Setup() {
        using namespace glsl;
        std::string block = kFrameBlock, material = kMaterialBlock;
        litProgram = LitProgram(0);
        depthProgram = Program("shadow", block + kDepthVertex, kDepthFragment);
        spriteProgram = Program("sprite", block + kSpriteVertex, block + kSdfFunction + kSpriteFragment);
        uiProgram = Program("ui", kUiVertex, std::string(kSdfFunction) + kUiFragment);
        spriteFog = glGetUniformLocation(spriteProgram, "uFogAmount");
        uiScreen = glGetUniformLocation(uiProgram, "uScreen");

        GLint align = 0;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
        uniformAlign = std::max<GLintptr>(GLintptr(sizeof(Vec4)), align);
        for (FrameSlot& f : slots) {
            GLuint buffers[6];
            glGenBuffers(6, buffers);
            f.instances.id = buffers[0];
            f.sprites.id = buffers[1];
            f.ui.id = buffers[2];
            f.uniforms.id = buffers[3];
            f.mergedVertices.id = buffers[4];
            f.mergedIndices.id = buffers[5];
            // Merged meshes are in world space: the instance matrix
            // attributes stay off and read as the identity (set per draw).
            glGenVertexArrays(1, &f.mergedVao);
            glBindVertexArray(f.mergedVao);
            glBindBuffer(GL_ARRAY_BUFFER, f.mergedVertices.id);
            MeshAttributes();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.mergedIndices.id);

            glGenVertexArrays(1, &f.spriteVao);
            glBindVertexArray(f.spriteVao);
            glBindBuffer(GL_ARRAY_BUFFER, f.sprites.id);
            FloatAttribute<SpriteVertex>(0, 3, offsetof(SpriteVertex, pos));
            FloatAttribute<SpriteVertex>(1, 2, offsetof(SpriteVertex, uv));
            FloatAttribute<SpriteVertex>(2, 4, offsetof(SpriteVertex, color));
            FloatAttribute<SpriteVertex>(3, 4, offsetof(SpriteVertex, outline));
            FloatAttribute<SpriteVertex>(4, 2, offsetof(SpriteVertex, sdf));

            glGenVertexArrays(1, &f.uiVao);
            glBindVertexArray(f.uiVao);
            glBindBuffer(GL_ARRAY_BUFFER, f.ui.id);
            FloatAttribute<UiVertex>(0, 2, offsetof(UiVertex, pos));
            FloatAttribute<UiVertex>(1, 2, offsetof(UiVertex, local));
            FloatAttribute<UiVertex>(2, 2, offsetof(UiVertex, half));
            FloatAttribute<UiVertex>(3, 2, offsetof(UiVertex, uv));
            FloatAttribute<UiVertex>(4, 4, offsetof(UiVertex, color));
            FloatAttribute<UiVertex>(5, 4, offsetof(UiVertex, outline));
            FloatAttribute<UiVertex>(6, 4, offsetof(UiVertex, shape));
            FloatAttribute<UiVertex>(7, 4, offsetof(UiVertex, fill));
        }
        glBindVertexArray(0);

        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        // 16 bits resolve a thousandth of a texel's bias over the light's
        // depth range, at half the memory and bandwidth of 24.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("render", "SHADOWS: the shadow framebuffer is incomplete; drawing without shadows");
            glDeleteFramebuffers(1, &shadowFbo);
            shadowFbo = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // [SECTION] Resources

    void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        GLuint b[] = {m.vbo, m.ibo};
        glDeleteBuffers(2, b);
    }

    GpuMesh& MeshFor(const Mesh& mesh) {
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

    GLuint TextureFor(const Texture* t) {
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

    void BindTexture(int unit, const Texture* t) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, TextureFor(t));
    }

    // Appends the material's block to this frame's uniform bytes once and
    // returns where it sits.
    GLintptr MaterialBlockFor(const Material& m, const Mesh& mesh) {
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

    GLintptr AppendUniforms(const void* data, std::size_t bytes) {
        std::size_t at = (uniformBytes.size() + std::size_t(uniformAlign) - 1) / std::size_t(uniformAlign) *
                         std::size_t(uniformAlign);
        uniformBytes.resize(at + bytes);
        std::memcpy(uniformBytes.data() + at, data, bytes);
        return GLintptr(at);
    }

    void Upload(StreamBuffer& b, GLenum target, const void* data, std::size_t bytes) {
        glBindBuffer(target, b.id);
        if (GLsizeiptr(bytes) > b.capacity) {
            b.capacity = std::max<GLsizeiptr>(GLsizeiptr(bytes), b.capacity * 3 / 2);
            glBufferData(target, b.capacity, nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    }

    void BindMaterial(const Batch& batch) {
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

    // Frees GPU copies nothing has drawn for a while (meshes that were
    // released, glyph atlases replaced).
    void Evict() {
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

    // [SECTION] Meshes

    // Groups the queue's meshes into instanced batches and uploads every
    // instance matrix in one buffer.
    void BuildBatches(const RenderQueue& q, const Camera& cam) {
        instances.clear();
        opaque.clear();
        transparent.clear();
        casters.clear();
        std::vector<int> order;
        order.reserve(q.meshes.size());
        std::vector<int> blended, offscreenCasters;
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
        mergedVertices.clear();
        mergedIndices.clear();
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
                        out.push_back({nullptr, d.material, int(mergedIndices.size()), 0,
                                       MaterialBlockFor(*d.material, *d.mesh)});
                    }
                    out[merged].count += AppendMerged(*d.mesh, d.model);
                } else if (!out.empty() && out.back().mesh == d.mesh && out.back().material == d.material) {
                    ++out.back().count;
                    instances.push_back(d.model);
                } else {
                    out.push_back({d.mesh, d.material, int(instances.size()), 1, MaterialBlockFor(*d.material, *d.mesh)});
                    instances.push_back(d.model);
                }
            }
        };
        emit(order, opaque, true);
        emit(blended, transparent, false);
        // Shadow casters: the same instances, grouped by mesh only.
        std::vector<int> cast = offscreenCasters;  // shadows reach in from outside the view
        for (int i : order)
            if (q.meshes[std::size_t(i)].castShadows) cast.push_back(i);
        // The map only needs outlines: a coarser stand-in where there is one.
        auto casterMesh = [&](int i) {
            const MeshDraw& d = q.meshes[std::size_t(i)];
            return d.shadowMesh && !d.shadowMesh->indices.empty() ? d.shadowMesh : d.mesh;
        };
        std::sort(cast.begin(), cast.end(), [&](int a, int b) { return casterMesh(a)->id() < casterMesh(b)->id(); });
        casterKey.clear();
        casterModels.clear();
        std::size_t merged = SIZE_MAX;
        for (int i : cast) {
            const MeshDraw& d = q.meshes[std::size_t(i)];
            const Mesh* mesh = casterMesh(i);
            casterKey.insert(casterKey.end(), {mesh->id(), mesh->version()});
            casterModels.push_back(d.model);
            if (mesh->vertices.size() <= kMergeVertices) {
                if (merged == SIZE_MAX) {
                    merged = casters.size();
                    casters.push_back({nullptr, nullptr, int(mergedIndices.size()), 0});
                }
                casters[merged].count += AppendMerged(*mesh, d.model);
            } else if (!casters.empty() && casters.back().mesh == mesh) {
                ++casters.back().count;
                instances.push_back(d.model);
            } else {
                casters.push_back({mesh, nullptr, int(instances.size()), 1});
                instances.push_back(d.model);
            }
        }
        Upload(slot->instances, GL_ARRAY_BUFFER, instances.data(), instances.size() * sizeof(Mat4));
        if (!mergedIndices.empty()) {
            Upload(slot->mergedVertices, GL_ARRAY_BUFFER, mergedVertices.data(), mergedVertices.size() * sizeof(Vertex));
            glBindVertexArray(slot->mergedVao);  // the index buffer binding is the array's
            Upload(slot->mergedIndices, GL_ELEMENT_ARRAY_BUFFER, mergedIndices.data(),
                   mergedIndices.size() * sizeof(std::uint32_t));
            glBindVertexArray(0);
        }
    }

    // A melting block's material places its melt line by the mesh's own
    // height, so its mesh must stay in its own space.
    static bool Mergeable(const Mesh& mesh, const Material& material) {
        return mesh.vertices.size() <= kMergeVertices && !material.HasProperty("_ManualControl");
    }

    // Appends `mesh` moved by `model` to the frame's merged meshes; returns
    // the indices added. Normals take the cofactor, as the lit shader does
    // for instances (it normalises them).
    int AppendMerged(const Mesh& mesh, const Mat4& model) {
        glm::mat3 l(model);
        glm::mat3 normals(glm::cross(l[1], l[2]), glm::cross(l[2], l[0]), glm::cross(l[0], l[1]));
        if (glm::dot(l[0], glm::cross(l[1], l[2])) < 0) normals = -normals;
        auto base = static_cast<std::uint32_t>(mergedVertices.size());
        for (const Vertex& v : mesh.vertices) {
            Vertex w = v;
            w.position = Vec3(model * Vec4(v.position, 1));
            w.normal = normals * v.normal;
            mergedVertices.push_back(w);
        }
        for (std::uint32_t i : mesh.indices) mergedIndices.push_back(base + i);
        return int(mesh.indices.size());
    }

    void DrawBatch(const Batch& b) {
        if (!b.mesh) {
            glBindVertexArray(slot->mergedVao);
            for (GLuint i = 0; i < 4; ++i)
                glVertexAttrib4f(4 + i, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f,
                                 i == 3 ? 1.0f : 0.0f);
            glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT, Offset(std::size_t(b.first) * sizeof(std::uint32_t)));
            ++drawCalls;
            return;
        }
        GpuMesh& g = MeshFor(*b.mesh);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, slot->instances.id);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                                  Offset(std::size_t(b.first) * sizeof(Mat4) + i * sizeof(Vec4)));
        glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, b.count);
        ++drawCalls;
    }

    // [SECTION] Shadows

    // Fits the light's view around the casters near what the camera looks at;
    // false when nothing casts. Sets shadowRedraw when the map is out of date.
    bool shadowRedraw = false;
    bool PrepareShadows(const RenderQueue& q, const Camera& cam, const RenderSettings& rs, Vec3 lightDir) {
        if (!shadowFbo || casters.empty()) return false;
        Vec3 eye = cam.transform().position();
        Vec3 forward = cam.transform().forward();
        float reach = std::max(1.0f, rs.shadowDistance);
        Vec3 focus = eye + forward * (reach * 0.5f);
        if (forward.y < -0.05f) {
            float t = -eye.y / forward.y;
            if (t > 0 && t < reach) focus = eye + forward * t;
        }
        Bounds region{focus - Vec3(reach * 0.5f), focus + Vec3(reach * 0.5f)};
        Bounds casterBounds{Vec3(1e30f), Vec3(-1e30f)};
        for (const MeshDraw& d : q.meshes) {
            if (!d.castShadows || !d.mesh || !d.material || d.material->transparent()) continue;
            Bounds local = d.mesh->bounds();
            for (int i = 0; i < 8; ++i) {
                Vec3 c{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                       i & 4 ? local.max.z : local.min.z};
                Vec3 w = Vec3(d.model * Vec4(c, 1));
                casterBounds.min = glm::min(casterBounds.min, w);
                casterBounds.max = glm::max(casterBounds.max, w);
            }
        }
        Bounds fit{glm::max(region.min, casterBounds.min), glm::min(region.max, casterBounds.max)};
        if (fit.min.x > fit.max.x || fit.min.y > fit.max.y || fit.min.z > fit.max.z) return false;
        // Receivers below the casters must be inside the light's depth range.
        fit.min.y = std::min(fit.min.y, region.min.y);
        Vec3 center = fit.center();
        float radius = glm::length(fit.size()) * 0.5f + 0.5f;
        Vec3 up = std::abs(lightDir.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        Mat4 view = glm::lookAt(center - lightDir * (radius * 2), center, up);
        Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.01f, radius * 4);
        frameBlock.lightViewProj = proj * view;
        frameBlock.fogParams.z = 1.0f / float(kShadowSize);

        // A still scene keeps last frame's map: same light view, same casters
        // at the same places.
        bool same = shadowValid && casterKey == lastCasterKey && frameBlock.lightViewProj == lastLightViewProj &&
                    casterModels == lastCasterMatrices;
        shadowRedraw = !same;
        if (same) return true;
        lastCasterKey = casterKey;
        lastLightViewProj = frameBlock.lightViewProj;
        lastCasterMatrices = casterModels;
        shadowValid = true;
        return true;
    }

    void DrawShadowMap() {
        ++shadowRenders;
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glEnable(GL_DEPTH_TEST);  // without the test GL writes no depth at all
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Back faces only: half the triangles to bin, and the lit faces sit in
        // front of the stored depth, which keeps them free of acne.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        for (const Batch& b : casters) DrawBatch(b);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // [SECTION] Sprites

    void PushQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 uv, Vec4 color, Vec4 ca, Vec4 outline, Vec2 sdf) {
        // a b c d: bottom-left, bottom-right, top-right, top-left
        SpriteVertex va{a, {uv.x, uv.y}, color, outline, sdf};
        SpriteVertex vb{b, {uv.z, uv.y}, color, outline, sdf};
        SpriteVertex vc{c, {uv.z, uv.w}, ca, outline, sdf};
        SpriteVertex vd{d, {uv.x, uv.w}, ca, outline, sdf};
        sprites.insert(sprites.end(), {va, vb, vc, va, vc, vd});
    }

    void AddRun(const Texture* t, bool additive, int vertices) {
        if (spriteRuns.size() > runFloor && spriteRuns.back().texture == t && spriteRuns.back().additive == additive)
            spriteRuns.back().count += vertices;
        else
            spriteRuns.push_back({t, additive, int(sprites.size()) - vertices, vertices});
    }

    void BuildLines(const std::vector<LineDraw>& lines, bool overlay, Vec3 eye) {
        for (const LineDraw& l : lines) {
            if (l.overlay != overlay || l.points.size() < 2) continue;
            std::vector<Vec3> pts = l.points;
            if (l.loop) pts.push_back(pts.front());
            float total = 0;
            for (std::size_t i = 1; i < pts.size(); ++i) total += glm::length(pts[i] - pts[i - 1]);
            float walked = 0;
            float endWidth = l.endWidth.value_or(l.width);
            Color endColor = l.endColor.value_or(l.color);
            std::size_t before = sprites.size();
            for (std::size_t i = 1; i < pts.size(); ++i) {
                Vec3 p0 = pts[i - 1], p1 = pts[i];
                float len = glm::length(p1 - p0);
                if (len < 1e-6f) continue;
                float t0 = total > 0 ? walked / total : 0, t1 = total > 0 ? (walked + len) / total : 1;
                walked += len;
                Vec3 dir = (p1 - p0) / len;
                Vec3 side = glm::cross(dir, glm::normalize((p0 + p1) * 0.5f - eye));
                if (glm::length(side) < 1e-6f) continue;
                side = glm::normalize(side);
                float w0 = math::LerpUnclamped(l.width, endWidth, t0) * 0.5f;
                float w1 = math::LerpUnclamped(l.width, endWidth, t1) * 0.5f;
                Vec4 c0 = V(Color::Lerp(l.color, endColor, t0)), c1 = V(Color::Lerp(l.color, endColor, t1));
                PushQuad(p0 - side * w0, p0 + side * w0, p1 + side * w1, p1 - side * w1, {0, 0, 1, 1}, c0, c1,
                         Vec4(0), {-1, -1});
            }
            AddRun(nullptr, false, int(sprites.size() - before));
        }
    }

    void BuildTexts(const std::vector<WorldTextDraw>& texts) {
        GlyphAtlas& atlas = GlyphAtlas::Get();
        for (const WorldTextDraw& t : texts) {
            std::size_t before = sprites.size();
            float unit = 1.0f / std::max(1.0f, t.fontSize);  // world units per pixel at the draw size
            float scale = t.fontSize / GlyphAtlas::kBaseSize;
            TextMetrics m = Font::Measure(t.text, t.fontSize);
            auto codepoints = GlyphAtlas::Decode(t.text);
            // Lines centred on the origin, x right and y up in the text's plane.
            const std::vector<float> lineWidths = atlas.LineWidths(codepoints, scale);
            float edge = 0.5f;
            float outlineEdge = t.outlineWidth > 0
                                    ? std::max(0.02f, 0.5f - (t.outlineWidth / scale) / float(2 * GlyphAtlas::kSpread))
                                    : edge;
            float top = m.size.y * 0.5f;
            int line = 0;
            float penX = -lineWidths[0] * 0.5f;
            float baseline = top - atlas.ascent() * scale;
            char32_t prev = 0;
            for (char32_t c : codepoints) {
                if (c == '\n') {
                    ++line;
                    penX = -lineWidths[std::size_t(line)] * 0.5f;
                    baseline -= m.lineHeight;
                    prev = 0;
                    continue;
                }
                const Glyph& g = atlas.Find(c);
                penX += atlas.Kerning(prev, c) * scale;
                prev = c;
                if (g.size.x > 0) {
                    float x0 = penX + g.offset.x * scale, x1 = x0 + g.size.x * scale;
                    float y1 = baseline - g.offset.y * scale, y0 = y1 - g.size.y * scale;
                    auto w = [&](float x, float y) { return Vec3(t.model * Vec4(x * unit, y * unit, 0, 1)); };
                    PushQuad(w(x0, y0), w(x1, y0), w(x1, y1), w(x0, y1), {g.uv.x, g.uv.w, g.uv.z, g.uv.y},
                             V(t.color), V(t.color), V(t.outlineColor), {edge, outlineEdge});
                }
                penX += g.advance * scale;
            }
            AddRun(&atlas.texture(), false, int(sprites.size() - before));
        }
    }

    // See-through dots back to front, then the additive ones in one run
    // (adding is order-free).
    void BuildBillboards(const std::vector<BillboardDraw>& billboards, const Camera& cam) {
        Vec3 eye = cam.transform().position();
        Vec3 right = cam.transform().right(), up = cam.transform().up(), forward = cam.transform().forward();
        std::vector<int> order;
        order.reserve(billboards.size());
        for (std::size_t i = 0; i < billboards.size(); ++i)
            if (!billboards[i].additive) order.push_back(int(i));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return glm::dot(billboards[std::size_t(a)].position - eye, forward) >
                   glm::dot(billboards[std::size_t(b)].position - eye, forward);
        });
        std::vector<int> additive;
        for (std::size_t i = 0; i < billboards.size(); ++i)
            if (billboards[i].additive) additive.push_back(int(i));
        std::stable_sort(additive.begin(), additive.end(), [&](int a, int b) {
            return billboards[std::size_t(a)].texture < billboards[std::size_t(b)].texture;
        });
        order.insert(order.end(), additive.begin(), additive.end());
        for (int i : order) {
            const BillboardDraw& b = billboards[std::size_t(i)];
            float r = b.rotation * math::kDeg2Rad;
            Vec3 rx = (right * std::cos(r) + up * std::sin(r)) * (b.size * 0.5f);
            Vec3 ry = (up * std::cos(r) - right * std::sin(r)) * (b.size * 0.5f);
            Vec4 c = V(b.color);
            PushQuad(b.position - rx - ry, b.position + rx - ry, b.position + rx + ry, b.position - rx + ry,
                     {0, 0, 1, 1}, c, c, Vec4(0), {-1, -1});
            AddRun(b.texture ? b.texture : &dot, b.additive, 6);
        }
    }

    void BeginSpritePass(int pass) {
        spritePass[pass] = spriteRuns.size();
        runFloor = spriteRuns.size();
    }

    void DrawSprites(int pass, float fog) {
        if (spritePass[pass] == spritePass[pass + 1]) return;
        glUseProgram(spriteProgram);
        glUniform1f(spriteFog, fog);
        glBindVertexArray(slot->spriteVao);
        for (std::size_t r = spritePass[pass]; r < spritePass[pass + 1]; ++r) {
            const SpriteRun& run = spriteRuns[r];
            if (run.count <= 0) continue;
            BindTexture(0, run.texture);
            if (run.additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDrawArrays(GL_TRIANGLES, run.first, run.count);
            ++drawCalls;
        }
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // [SECTION] UI

    struct UiRun {
        const Texture* texture;
        bool clipped;
        ScreenRect clip;
        int first, count;
    };
    std::vector<UiRun> uiRuns;

    void AddUiRun(const Texture* t, bool clipped, const ScreenRect& clip, int vertices) {
        auto same = [&](const UiRun& r) {
            return r.texture == t && r.clipped == clipped &&
                   (!clipped || (r.clip.x == clip.x && r.clip.y == clip.y && r.clip.width == clip.width &&
                                 r.clip.height == clip.height));
        };
        if (!uiRuns.empty() && same(uiRuns.back()))
            uiRuns.back().count += vertices;
        else
            uiRuns.push_back({t, clipped, clip, int(ui.size()) - vertices, vertices});
    }

    static Vec2 Apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1)); }

    void UiQuad(const glm::mat3& m, Vec2 size, Vec2 u0, Vec2 u1, Vec4 uv, Vec4 color, Vec4 outline, Vec4 shape,
                Vec4 fill) {
        // u0/u1: the part of the unit square to cover (top-left, bottom-right),
        // uv: the texture rect of the whole unit square (v0 at the bottom).
        Vec2 half = size * 0.5f;
        auto vert = [&](Vec2 u) {
            Vec2 texUv{math::LerpUnclamped(uv.x, uv.z, u.x), math::LerpUnclamped(uv.w, uv.y, u.y)};
            return UiVertex{Apply(m, u), (u - Vec2(0.5f)) * size, half, texUv, color, outline, shape, fill};
        };
        UiVertex a = vert(u0), b = vert({u1.x, u0.y}), c = vert(u1), d = vert({u0.x, u1.y});
        ui.insert(ui.end(), {a, b, c, a, c, d});
    }

    void BuildUiQuad(const DrawQuad& q) {
        Vec2 u0{0}, u1{1};
        float amount = std::clamp(q.fillAmount, 0.0f, 1.0f);
        Vec4 fill{0};
        switch (q.fill) {
            case FillMethod::Horizontal:
                if (q.fillOrigin == 1)
                    u0.x = 1 - amount;
                else
                    u1.x = amount;
                break;
            case FillMethod::Vertical:
                if (q.fillOrigin == 1)
                    u1.y = amount;  // from the top edge down
                else
                    u0.y = 1 - amount;
                break;
            case FillMethod::Radial360: {
                static const float origins[4] = {-math::kPi / 2, 0, math::kPi / 2, math::kPi};
                fill = {amount, origins[std::clamp(q.fillOrigin, 0, 3)], q.fillClockwise ? 1.0f : -1.0f, 1};
                break;
            }
            case FillMethod::None: break;
        }
        if (amount <= 0 && q.fill != FillMethod::None) return;
        Vec4 shape{q.cornerRadius, q.outlineWidth, q.circle ? 1.0f : 0.0f, q.texture ? 1.0f : 0.0f};
        std::size_t before = ui.size();
        UiQuad(q.transform, q.size, u0, u1, q.uv, V(q.color), V(q.outlineColor), shape, fill);
        AddUiRun(q.texture, q.clipped, q.clip, int(ui.size() - before));
    }

    void BuildUiText(const DrawText& t) {
        if (t.text.empty()) return;
        GlyphAtlas& atlas = GlyphAtlas::Get();
        float scale = t.fontSize / GlyphAtlas::kBaseSize;
        auto codepoints = GlyphAtlas::Decode(t.text);
        const std::vector<float> widths = atlas.LineWidths(codepoints, scale);
        float lineHeight = atlas.lineSkip() * scale;
        float height = lineHeight * float(widths.size());
        Vec2 box = t.size;
        float top = t.valign == TextVAlign::Top ? 0 : t.valign == TextVAlign::Bottom ? box.y - height : (box.y - height) * 0.5f;
        auto lineStart = [&](std::size_t line) {
            float w = widths[line];
            return t.align == TextAlign::Left ? 0 : t.align == TextAlign::Right ? box.x - w : (box.x - w) * 0.5f;
        };
        float edge = 0.5f;
        float outlineEdge = t.outlineWidth > 0
                                ? std::max(0.02f, 0.5f - (t.outlineWidth / scale) / float(2 * GlyphAtlas::kSpread))
                                : edge;
        // Pixels of the text's rect to the unit square its transform expects.
        Vec2 toUnit{box.x > 0 ? 1 / box.x : 1, box.y > 0 ? 1 / box.y : 1};
        std::size_t line = 0;
        float penX = lineStart(0);
        float baseline = top + atlas.ascent() * scale;
        char32_t prev = 0;
        std::size_t before = ui.size();
        for (char32_t c : codepoints) {
            if (c == '\n') {
                ++line;
                penX = lineStart(line);
                baseline += lineHeight;
                prev = 0;
                continue;
            }
            const Glyph& g = atlas.Find(c);
            penX += atlas.Kerning(prev, c) * scale;
            prev = c;
            if (g.size.x > 0) {
                Vec2 p0{penX + g.offset.x * scale, baseline + g.offset.y * scale};
                Vec2 p1 = p0 + g.size * scale;
                auto vert = [&](Vec2 p, Vec2 uv) {
                    return UiVertex{Apply(t.transform, p * toUnit), Vec2(0), Vec2(1), uv, V(t.color),
                                    V(t.outlineColor), Vec4(edge, outlineEdge, 2, 0), Vec4(0)};
                };
                UiVertex a = vert(p0, {g.uv.x, g.uv.y}), b = vert({p1.x, p0.y}, {g.uv.z, g.uv.y}),
                         c2 = vert(p1, {g.uv.z, g.uv.w}), d = vert({p0.x, p1.y}, {g.uv.x, g.uv.w});
                ui.insert(ui.end(), {a, b, c2, a, c2, d});
            }
            penX += g.advance * scale;
        }
        // Text samples the atlas on its own unit, so it joins the run of the
        // shapes around it.
        if (ui.size() > before) {
            if (!uiRuns.empty() && uiRuns.back().clipped == t.clipped && !t.clipped)
                uiRuns.back().count += int(ui.size() - before);
            else
                AddUiRun(uiRuns.empty() ? nullptr : uiRuns.back().texture, t.clipped, t.clip, int(ui.size() - before));
        }
    }

    void DrawUi(const DrawList2D& list, int width, int height) {
        ui.clear();
        uiRuns.clear();
        for (const auto& item : list.items) {
            if (auto* q = std::get_if<DrawQuad>(&item))
                BuildUiQuad(*q);
            else if (auto* t = std::get_if<DrawText>(&item))
                BuildUiText(*t);
        }
        if (ui.empty()) return;
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProgram);
        glUniform2f(uiScreen, float(std::max(1, Screen::width())), float(std::max(1, Screen::height())));
        glBindVertexArray(slot->uiVao);
        Upload(slot->ui, GL_ARRAY_BUFFER, ui.data(), ui.size() * sizeof(UiVertex));
        BindTexture(1, &GlyphAtlas::Get().texture());
        float sx = float(width) / float(std::max(1, Screen::width()));
        float sy = float(height) / float(std::max(1, Screen::height()));
        for (const UiRun& r : uiRuns) {
            if (r.count <= 0) continue;
            BindTexture(0, r.texture);
            if (r.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(GLint(r.clip.x * sx), GLint(float(height) - (r.clip.y + r.clip.height) * sy),
                          GLsizei(std::max(0.0f, r.clip.width * sx)), GLsizei(std::max(0.0f, r.clip.height * sy)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
            ++drawCalls;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

    // [SECTION] Frame

    // Waits until the frame that last used this slot's buffers is drawn.
    void BeginFrame() {
        slot = &slots[frame % kFramesInFlight];
        if (!slot->fence) return;
#if defined(__EMSCRIPTEN__)
        // WebGL allows no waiting (a zero timeout only) and keeps buffers in
        // flight safe by itself.
        glClientWaitSync(slot->fence, 0, 0);
#else
        // A second is far beyond any frame; past it, draw on rather than hang.
        glClientWaitSync(slot->fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
#endif
        glDeleteSync(slot->fence);
        slot->fence = nullptr;
    }

    void EndFrame() {
        slot->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        ++frame;
#if defined(__GLIBC__)
        // A software driver compiles shaders on first draw and leaves
        // megabytes of freed heap behind; giving it back after a frame that
        // compiled keeps a later level's compiles from raising the peak.
        if (litPrograms.size() != trimmedPrograms) {
            trimmedPrograms = litPrograms.size();
            malloc_trim(0);
        }
#endif
    }
    std::size_t trimmedPrograms = 0;

    void Render(Scene& scene, const Camera* cam, const RenderQueue& q, const DrawList2D* list, FrameStats& stats) {
        BeginFrame();
        drawCalls = 0;
        int width = std::max(1, Screen::width()), height = std::max(1, Screen::height());
        Color bg = cam ? cam->backgroundColor : Color{0, 0, 0, 1};
        Vec3 eye{0};
        bool shadows = false;
        unsigned shadowBits = 0;
        if (cam) {
            static const RenderSettings defaults;
            const RenderSettings* rs = &defaults;
            for (RenderSettings* r : scene.FindObjectsOfType<RenderSettings>())
                if (r->enabled()) {
                    rs = r;
                    break;
                }
            Light* light = nullptr;
            for (Light* l : scene.FindObjectsOfType<Light>())
                if (l->enabled()) {
                    light = l;
                    break;
                }
            Vec3 lightDir = light ? light->transform().forward() : glm::normalize(Vec3(0.3f, -1.0f, 0.45f));
            eye = cam->transform().position();
            frameBlock = {};
            frameBlock.viewProj = cam->ViewProjection();
            frameBlock.cameraPos = Vec4(eye, 0);
            frameBlock.lightDir = Vec4(lightDir, light ? light->intensity : 1.0f);
            Color lc = light ? light->color : Color{1, 0.97f, 0.92f, 1};
            frameBlock.lightColor = Vec4(lc.r, lc.g, lc.b, light ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f);
            frameBlock.ambientSky = V(rs->ambientSky);
            frameBlock.ambientGround = V(rs->ambientGround);
            Color fog = rs->fogUsesBackground ? bg : rs->fogColor;
            frameBlock.fogColor = Vec4(fog.r, fog.g, fog.b, rs->fog ? 1.0f : 0.0f);
            float span = std::max(0.001f, rs->fogEnd - rs->fogStart);
            frameBlock.fogParams = Vec4(rs->fogStart, 1.0f / span, 0, rs->softShadows ? 1.0f : 0.0f);
            frameBlock.rimColor = V(rs->rimColor);

            // Everything the frame draws goes up in one upload per buffer
            // before the first draw.
            uniformBytes.clear();
            materialBlocks.clear();
            AppendUniforms(&frameBlock, sizeof frameBlock);  // patched below
            BuildBatches(q, *cam);
            shadowRedraw = false;
            shadows = light && light->shadows && light->shadowStrength > 0 && PrepareShadows(q, *cam, *rs, lightDir);
            frameBlock.cameraPos.w = shadows ? 1.0f : 0.0f;
            shadowBits = shadows ? unsigned(kShadows) : 0u;
            SetShadowFilter(rs->softShadows);
            std::memcpy(uniformBytes.data(), &frameBlock, sizeof frameBlock);
            Upload(slot->uniforms, GL_UNIFORM_BUFFER, uniformBytes.data(), uniformBytes.size());
            glBindBufferRange(GL_UNIFORM_BUFFER, 0, slot->uniforms.id, 0, sizeof frameBlock);

            sprites.clear();
            spriteRuns.clear();
            BeginSpritePass(0);
            BuildLines(q.lines, false, eye);
            BuildTexts(q.texts);
            BeginSpritePass(1);
            BuildBillboards(q.billboards, *cam);
            BeginSpritePass(2);
            BuildLines(q.lines, true, eye);
            BeginSpritePass(3);
            if (!sprites.empty()) Upload(slot->sprites, GL_ARRAY_BUFFER, sprites.data(), sprites.size() * sizeof(SpriteVertex));

            if (shadowRedraw) DrawShadowMap();
        }

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

        if (cam) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, shadowTex);

            // Opaque meshes.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(GL_CW);  // our triangles are clockwise from the front
            glDisable(GL_BLEND);
            GLuint current = 0;
            auto useLit = [&](const Batch& b) {
                GLuint p = LitProgram(LitKey(*b.material, shadowBits));
                if (p != current) glUseProgram(current = p);
            };
            long binned = 0;
            for (const Batch& b : opaque) {
                useLit(b);
                BindMaterial(b);
                DrawBatch(b);
                binned += b.mesh ? long(b.mesh->indices.size() / 3) * b.count : b.count / 3;
                if (binned >= kFlushTriangles) {
                    glFlush();
                    binned = 0;
                }
            }
            glDisable(GL_STENCIL_TEST);
            stats.batches = int(opaque.size() + transparent.size());
            stats.culled = culled;
            stats.shadowMapRenders = shadowRenders;

            // Lines and world text in the scene's depth, then see-through meshes
            // and particles over them.
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_CULL_FACE);
            glDepthMask(GL_FALSE);
            DrawSprites(0, 1);
            if (!transparent.empty()) {
                glEnable(GL_CULL_FACE);
                current = 0;
                for (const Batch& b : transparent) {
                    useLit(b);
                    BindMaterial(b);
                    DrawBatch(b);
                }
                glDisable(GL_STENCIL_TEST);
                glDisable(GL_CULL_FACE);
            }
            DrawSprites(1, 0.6f);
            glDisable(GL_DEPTH_TEST);
            DrawSprites(2, 0);
            glDepthMask(GL_TRUE);
        }
        if (list) DrawUi(*list, width, height);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        stats.drawCalls = drawCalls;
        Evict();
        EndFrame();
        GLenum err = glGetError();
        if (err != GL_NO_ERROR && !reportedError) {
            reportedError = true;
            Log::Warning("render", "GL: error 0x{0} after frame {1}", int(err), stats.frame);
        }
    }
};

GlBackend::GlBackend(bool gles) : impl_(std::make_unique<Impl>(gles)) {}
GlBackend::~GlBackend() = default;

bool GlBackend::ok() const { return impl_->ok; }

void GlBackend::RenderFrame(Scene& scene, const DrawList2D* ui) {
    const Camera* cam = Gather(scene, ui);
    impl_->Render(scene, cam, queue_, ui, stats_);
}

void GlBackend::RenderUi(const DrawList2D& ui) {
    impl_->BeginFrame();
    impl_->DrawUi(ui, std::max(1, Screen::width()), std::max(1, Screen::height()));
    impl_->EndFrame();
}

bool GlBackend::ReadPixels(PixelImage& out) {
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    // Read straight into the image and flip it in place: one frame-sized
    // buffer rather than two at the moment of the screenshot.
    out.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        Log::Error("render", "SCREENSHOT: reading the frame back failed");
        out.pixels.clear();
        return false;
    }
    out.width = w;
    out.height = h;
    std::size_t row = std::size_t(w) * 4;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(out.pixels.begin() + std::ptrdiff_t(std::size_t(y) * row),
                         out.pixels.begin() + std::ptrdiff_t(std::size_t(y + 1) * row),
                         out.pixels.begin() + std::ptrdiff_t(std::size_t(h - 1 - y) * row));
    return true;
}

}  // namespace engine
