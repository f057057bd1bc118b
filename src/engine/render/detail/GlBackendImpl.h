// GlBackend::Impl: the GL back end's state and the steps of its frame, shared
// by the files that implement it, one per part of the frame. GlBackend.h
// states what a frame does; this header says who keeps what. Internal to the
// render module: no promise of stability.
//
//   GlBackend.cpp     the public face, creation and teardown, the frame's order
//   GlPrograms.cpp    shaders, the lit shader's variants, stream buffers and arrays
//   GlResources.cpp   GPU copies of meshes and textures, uniform blocks, uploads
//   GlBatches.cpp     culling, instanced batches and merged meshes, their draws
//   GlShadows.cpp     the shadow map: fitting, reuse and drawing
//   GlSprites.cpp     lines, world text and billboards; the UI's 2D list
//   GlScreenshots.cpp reading the frame back
//
// Every step needs the context current. A frame's CPU-side lists (instances,
// merged vertices, sprites, UI vertices, uniform bytes) are rebuilt each frame
// and uploaded once per buffer into the frame slot `slot`.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera;
class Material;
class RenderSettings;

namespace gl {

// The frame's uniform block (binding 0), std140 as GlShaders.h declares it.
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

// One material's block (binding 1).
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
inline constexpr int kShadowSize = 512;
inline constexpr std::int64_t kEvictAfterFrames = 240;
// Frames the driver may still be drawing while the next one is built. Each
// has its own stream buffers, so filling them never waits on a frame in
// flight, and waiting for the oldest frame's fence bounds the queue: a
// software rasteriser with no real swap would otherwise queue frame after
// frame, each holding its binned triangles (hundreds of MB).
inline constexpr int kFramesInFlight = 1;
// A software rasteriser bins a whole frame before it shades any of it; handing
// it the opaque pass in parts of this many triangles lets its threads shade
// one part while this thread bins the next. Each part costs this thread about
// 0.13 ms (the scene closed, the threads woken): parts of 8000 beat 4000 and
// 12000 by 0.2 to 0.3 ms a frame on level 1.
inline constexpr long kFlushTriangles = 8000;
// Meshes up to this many vertices are moved into place here and drawn
// together, one draw per material: the software rasteriser spends about
// 11 us on each instance of an instanced draw, as long as this thread takes
// to move a thousand vertices.
inline constexpr std::size_t kMergeVertices = 512;

inline const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Float attribute `index` of `count` components at byte `offset` of a vertex
// of type V, in the bound array buffer.
template <class V>
void FloatAttribute(GLuint index, GLint count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(V), Offset(offset));
}

// A mesh vertex's position, normal, colour and uv at locations 0 to 3 of the
// bound array buffer, as the lit and depth shaders read them.
inline void MeshAttributes() {
    FloatAttribute<Vertex>(0, 3, offsetof(Vertex, position));
    FloatAttribute<Vertex>(1, 3, offsetof(Vertex, normal));
    FloatAttribute<Vertex>(2, 4, offsetof(Vertex, color));
    FloatAttribute<Vertex>(3, 2, offsetof(Vertex, uv));
}

inline Vec4 V(Color c) { return c.ToVec4(); }

}  // namespace gl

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
    // A frame's instance matrices and merged meshes (moved into place on
    // the CPU), in their buffers; `vao` draws the merged ones.
    struct Geometry {
        std::vector<Mat4> instances;
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
    };
    struct GeometryBuffers {
        StreamBuffer instances, vertices, indices;
        GLuint vao = 0;
    };
    // The shadow map's casters have buffers of their own: the map is drawn
    // and handed to the rasteriser before the scene's batches are built, and
    // refilling a buffer its draws still read would wait for them.
    struct FrameSlot {
        GLsync fence = nullptr;
        GeometryBuffers scene, shadow;
        StreamBuffer sprites, ui, uniforms;
        GLuint spriteVao = 0, uiVao = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        std::uint64_t version = ~0ull;
        std::int64_t used = 0;
    };
    // An instanced draw of `mesh` (`count` instances from `first`), or with
    // no mesh, `count` indices from `first` of the frame's merged meshes (of
    // the Geometry it was built in).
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
    struct UiRun {
        const Texture* texture;
        bool clipped;
        ScreenRect clip;
        int first, count;
        bool plain = false;  // large plain rectangles, drawn with uiPlainProgram
    };
    enum LitFeature : unsigned {
        kUnlit = 1, kMainTex = 2, kEmissionMap = 4, kGloss = 8, kRim = 16, kShadows = 32, kMelt = 64,
    };

    bool gles;
    bool ok = true;
    std::int64_t frame = 0;

    // Programs (GlPrograms.cpp).
    std::unordered_map<unsigned, GLuint> litPrograms;  // by LitFeature bits
    GLuint litProgram = 0, depthProgram = 0, spriteProgram = 0, uiProgram = 0, uiPlainProgram = 0;
    GLint spriteFog = -1, uiScreen = -1, uiPlainScreen = -1;
    FrameSlot slots[gl::kFramesInFlight];
    FrameSlot* slot = &slots[0];
    GLintptr uniformAlign = 256;
    std::size_t trimmedPrograms = 0;  // lit variants when the heap was last trimmed

    // Resources (GlResources.cpp).
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    // This frame's uniform blocks: the frame's at 0, then one per material.
    std::vector<std::uint8_t> uniformBytes;
    std::unordered_map<std::uint64_t, GLintptr> materialBlocks;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    Texture white{1, 1};
    Texture dot{64, 64};

    // Batches (GlBatches.cpp).
    gl::FrameBlock frameBlock;
    // `casters`: what this frame's shadow redraw draws (all of them, or
    // those that moved); `stillCasters`: the ones drawn into the still map.
    std::vector<Batch> opaque, transparent, casters, stillCasters;
    Geometry sceneGeometry, shadowGeometry;
    // This frame's visible meshes (queue indices): opaque ones by material,
    // mesh and depth, see-through ones far to near.
    std::vector<int> opaqueOrder, blendedOrder;
    int drawCalls = 0;
    int culled = 0;

    // Sprites and UI (GlSprites.cpp).
    std::vector<gl::SpriteVertex> sprites;
    std::vector<SpriteRun> spriteRuns;
    // Runs of the three sprite passes: in the scene's depth, over the
    // see-through meshes, and on top of everything.
    std::size_t spritePass[4] = {0, 0, 0, 0};
    std::size_t runFloor = 0;  // runs below this belong to an earlier pass
    std::vector<gl::UiVertex> ui;
    std::vector<UiRun> uiRuns;

    // Shadows (GlShadows.cpp).
    GLuint shadowFbo = 0, shadowTex = 0;
    bool shadowValid = false;
    int shadowRenders = 0;
    // Set by PrepareShadows when the map is out of date; `stillRedraw` when
    // the still map is too, `fromStill` when the redraw starts from it.
    bool shadowRedraw = false, stillRedraw = false, fromStill = false;
    int shadowFilter = -1;  // soft (1) or hard (0) as last set; -1: not yet
    // The shadow casters this frame (their queue indices, meshes, mesh id
    // and version pairs, matrices; sorted by mesh id), where the map has
    // them (`last`), and where they stood the frame before (`prev`).
    std::vector<int> castList;
    std::vector<const Mesh*> casterMeshes;
    std::vector<std::uint64_t> casterKey, lastCasterKey, prevCasterKey;
    std::vector<Mat4> casterModels, lastCasterMatrices, prevCasterMatrices;
    Mat4 lastLightViewProj{0};
    // The light's view (where it looks from, at what, how wide) and the
    // fit of the last frame, with how many frames it has held still.
    Vec3 viewLightDir{0}, viewCenter{0}, lastFitCenter{0};
    float viewRadius = 0, lastFitRadius = 0;
    int steadyFitFrames = 0;
    // The still map: the casters that stood still, drawn once; while the
    // light's view holds, a redraw copies it and adds only what moves.
    GLuint stillFbo = 0, stillTex = 0;
    // What the still map holds, under which light view (empty: nothing),
    // and the frame it was drawn.
    std::vector<std::uint64_t> stillKey;
    std::vector<Mat4> stillModels;
    Mat4 stillLightViewProj{0};
    std::int64_t stillDrawnFrame = -2;

    bool reportedError = false;

    explicit Impl(bool es);
    ~Impl();

    // [SECTION] Programs (GlPrograms.cpp)
    // Builds the fixed programs, the frame slots' buffers and arrays, then
    // the shadow map.
    void Setup();
    GLuint CompileStage(GLenum stage, const std::string& source, const char* what);
    GLuint Program(const char* what, std::string vs, std::string fs, const std::string& defines = {});
    // The lit shader with only the features in `key`, built on first use; a
    // variant that fails to build falls back to the plain one.
    GLuint LitProgram(unsigned key);
    // What the material's shader needs, with the frame's shadow mode.
    unsigned LitKey(const Material& m, unsigned shadowBits) const;

    // [SECTION] Resources (GlResources.cpp)
    void FreeMesh(GpuMesh& m);
    GpuMesh& MeshFor(const Mesh& mesh);
    GLuint TextureFor(const Texture* t);
    void BindTexture(int unit, const Texture* t);
    // Appends the material's block to this frame's uniform bytes once and
    // returns where it sits.
    GLintptr MaterialBlockFor(const Material& m, const Mesh& mesh);
    GLintptr AppendUniforms(const void* data, std::size_t bytes);
    void Upload(StreamBuffer& b, GLenum target, const void* data, std::size_t bytes);
    void BindMaterial(const Batch& batch);
    // Frees GPU copies nothing has drawn for a while (meshes that were
    // released, glyph atlases replaced).
    void Evict();

    // [SECTION] Batches (GlBatches.cpp)
    // Culls and sorts the queue's meshes, lists the shadow casters and
    // places every material's block; the batches come later.
    void SortDraws(const RenderQueue& q, const Camera& cam);
    // The batches of the casters whose flag in `pick` is set, in shadowGeometry.
    void BuildCasters(const std::vector<char>& pick, std::vector<Batch>& out);
    // Groups the sorted meshes into instanced and merged batches, in
    // sceneGeometry.
    void BuildBatches(const RenderQueue& q);
    // One upload per buffer.
    void Upload(const Geometry& g, GeometryBuffers& to);
    static bool Mergeable(const Mesh& mesh, const Material& material);
    static int AppendMerged(const Mesh& mesh, const Mat4& model, Geometry& to);
    void DrawBatch(const Batch& b, const GeometryBuffers& from);

    // [SECTION] Shadows (GlShadows.cpp)
    void SetupShadowMap();
    void SetShadowFilter(bool soft);
    // Fits the light's view around the casters near what the camera looks at;
    // false when nothing casts. Sets shadowRedraw when the map is out of date
    // and builds the batches the redraw needs.
    bool PrepareShadows(const RenderQueue& q, const Camera& cam, const RenderSettings& rs, Vec3 lightDir);
    // Draws what PrepareShadows found out of date and hands it to the
    // rasteriser, so it is done by the time the scene reads it.
    void DrawShadowMap();

    // [SECTION] Sprites and UI (GlSprites.cpp)
    void PushQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 uv, Vec4 color, Vec4 ca, Vec4 outline, Vec2 sdf);
    void AddRun(const Texture* t, bool additive, int vertices);
    void BuildLines(const std::vector<LineDraw>& lines, bool overlay, Vec3 eye);
    void BuildTexts(const std::vector<WorldTextDraw>& texts);
    // See-through dots back to front, then the additive ones in one run
    // (adding is order-free).
    void BuildBillboards(const std::vector<BillboardDraw>& billboards, const Camera& cam);
    void BeginSpritePass(int pass);
    void DrawSprites(int pass, float fog);
    void AddUiRun(const Texture* t, bool clipped, const ScreenRect& clip, int vertices, bool plain = false);
    void UiQuad(const glm::mat3& m, Vec2 size, Vec2 u0, Vec2 u1, Vec4 uv, Vec4 color, Vec4 outline, Vec4 shape,
                Vec4 fill);
    void BuildUiQuad(const DrawQuad& q);
    void BuildUiText(const DrawText& t);
    void DrawUi(const DrawList2D& list, int width, int height);

    // [SECTION] Frame (GlBackend.cpp)
    // Waits until the frame that last used this slot's buffers is drawn.
    void BeginFrame();
    void EndFrame();
    // Gives the heap back after a frame that built new shader variants.
    void TrimAfterCompiles();
    void Render(Scene& scene, const Camera* cam, const RenderQueue& q, const DrawList2D* list, FrameStats& stats);
};

}  // namespace engine
