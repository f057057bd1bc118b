// GlBackend (GlBackend.h): its public face, the back end's creation and
// teardown, and the frame in its order. Each part of the frame lives in a file
// of its own under detail/, all sharing GlBackend::Impl (GlBackendImpl.h
// lists who keeps what); this file only calls them in turn. Everything here
// runs with the context current.
//
// [SECTION] index: Lifetime, Frame, Public face.

#include "engine/render/GlBackend.h"

#include <epoxy/gl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/detail/GlBackendImpl.h"

namespace engine {

using namespace gl;

// [SECTION] Lifetime

GlBackend::Impl::Impl(bool es) : gles(es) {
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

GlBackend::Impl::~Impl() {
    for (auto& [id, m] : meshes) FreeMesh(m);
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [key, p] : litPrograms)
        if (p && p != litProgram) glDeleteProgram(p);
    GLuint programs[] = {litProgram, depthProgram, spriteProgram, uiProgram, uiPlainProgram};
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
    for (FrameSlot& f : slots) {
        if (f.fence) glDeleteSync(f.fence);
        GLuint buffers[] = {f.sprites.id,         f.ui.id,          f.uniforms.id,
                            f.scene.instances.id, f.scene.vertices.id, f.scene.indices.id,
                            f.shadow.instances.id, f.shadow.vertices.id, f.shadow.indices.id};
        glDeleteBuffers(9, buffers);
        GLuint vaos[] = {f.spriteVao, f.uiVao, f.scene.vao, f.shadow.vao};
        glDeleteVertexArrays(4, vaos);
    }
    GLuint fbos[] = {shadowFbo, stillFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint maps[] = {shadowTex, stillTex};
    glDeleteTextures(2, maps);
}

// [SECTION] Frame

void GlBackend::Impl::BeginFrame() {
    TrimAfterCompiles();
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

void GlBackend::Impl::EndFrame() {
    slot->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ++frame;
}

void GlBackend::Impl::TrimAfterCompiles() {
#if defined(__GLIBC__)
    // A software driver compiles shaders on first draw and leaves
    // megabytes of freed heap behind; giving it back after a frame that
    // compiled keeps a later level's compiles from raising the peak. It is
    // done as the next frame begins, so the frame that compiled (the very
    // first one above all) is shown without waiting for it.
    if (litPrograms.size() != trimmedPrograms) {
        trimmedPrograms = litPrograms.size();
        malloc_trim(0);
    }
#endif
}

void GlBackend::Impl::Render(Scene& scene, const Camera* cam, const RenderQueue& q, const DrawList2D* list,
                             FrameStats& stats) {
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

        // Each buffer goes up once per frame, before the first draw that
        // reads it: the uniforms and the casters, then the shadow map is
        // drawn, then the scene's batches are built and go up.
        uniformBytes.clear();
        materialBlocks.clear();
        AppendUniforms(&frameBlock, sizeof frameBlock);  // patched below
        SortDraws(q, *cam);
        shadowRedraw = false;
        shadows = light && light->shadows && light->shadowStrength > 0 && PrepareShadows(q, *cam, *rs, lightDir);
        frameBlock.cameraPos.w = shadows ? 1.0f : 0.0f;
        shadowBits = shadows ? unsigned(kShadows) : 0u;
        SetShadowFilter(rs->softShadows);
        std::memcpy(uniformBytes.data(), &frameBlock, sizeof frameBlock);
        Upload(slot->uniforms, GL_UNIFORM_BUFFER, uniformBytes.data(), uniformBytes.size());
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, slot->uniforms.id, 0, sizeof frameBlock);
        if (shadowRedraw) DrawShadowMap();
        BuildBatches(q);
        Upload(sceneGeometry, slot->scene);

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
            DrawBatch(b, slot->scene);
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
                DrawBatch(b, slot->scene);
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

// [SECTION] Public face

GlBackend::GlBackend(bool gles) : impl_(std::make_unique<Impl>(gles)) {}
GlBackend::~GlBackend() = default;

bool GlBackend::ok() const { return impl_->ok; }

// Gather has to come first: Render reads queue_ and takes the camera it returns, which may be
// null.
void GlBackend::RenderFrame(Scene& scene, const DrawList2D* ui) {
    const Camera* cam = Gather(scene, ui);
    impl_->Render(scene, cam, queue_, ui, stats_);
}

// Draws a UI list over what is already on the screen, without clearing. BeginFrame and EndFrame
// are needed here as well, since DrawUi writes into the slot's UI buffer.
void GlBackend::RenderUi(const DrawList2D& ui) {
    impl_->BeginFrame();
    impl_->DrawUi(ui, std::max(1, Screen::width()), std::max(1, Screen::height()));
    impl_->EndFrame();
}

}  // namespace engine
