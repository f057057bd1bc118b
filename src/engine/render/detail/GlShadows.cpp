// The GL back end's shadow map (GlBackendImpl.h): one depth texture of
// kShadowSize from the main Light, its orthographic view fitted each frame
// around the casters near what the camera looks at. A still scene keeps last
// frame's map: it is drawn again only when the light's view or a caster (its
// mesh, version or place) changed. While the view holds, the casters that
// stand still wait in a second map (the still map) and a redraw copies it and
// draws only what moved: a runner dancing beside a still level redraws a
// few hundred triangles, not the level. Without a complete framebuffer the
// back end draws without shadows.
//
// [SECTION] index: Setup, Fitting, Drawing.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/detail/GlBackendImpl.h"

namespace engine {

using namespace gl;

// [SECTION] Setup

namespace {

// How much larger than its fit a view is made while the fit moves (its
// texels that much coarser), and the frames a fit must hold still before its
// view is fitted tightly again.
constexpr float kShadowSlack = 1.1f;
constexpr int kSteadyFitFrames = 8;

// A depth texture of kShadowSize and a framebuffer drawing into it; the
// framebuffer is 0 when it is incomplete.
void MakeDepthTarget(GLuint& fbo, GLuint& tex) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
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
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Marks in `found` each caster that also stands in the reference list (same
// mesh and version, each reference used once) and in `at` which reference it
// matched; returns how many matched. Both lists are sorted by mesh id. With
// `near` a caster matches one whose place differs by less than `near` allows.
template <class Near>
std::size_t Match(const std::vector<std::uint64_t>& key, const std::vector<Mat4>& models,
                  const std::vector<std::uint64_t>& refKey, const std::vector<Mat4>& refModels,
                  std::vector<char>& found, std::vector<std::size_t>& at, Near near) {
    found.assign(models.size(), 0);
    at.assign(models.size(), 0);
    std::vector<char> used(refModels.size(), 0);
    std::size_t matched = 0, from = 0;
    for (std::size_t k = 0; k < models.size(); ++k) {
        while (from < refModels.size() && refKey[2 * from] < key[2 * k]) ++from;
        for (std::size_t j = from; j < refModels.size() && refKey[2 * j] == key[2 * k]; ++j)
            if (!used[j] && refKey[2 * j + 1] == key[2 * k + 1] && near(k, refModels[j])) {
                used[j] = found[k] = 1;
                at[k] = j;
                ++matched;
                break;
            }
    }
    return matched;
}

}  // namespace

void GlBackend::Impl::SetupShadowMap() {
    MakeDepthTarget(shadowFbo, shadowTex);
    if (!shadowFbo) {
        Log::Warning("render", "SHADOWS: the shadow framebuffer is incomplete; drawing without shadows");
        return;
    }
    // Without the still map every redraw draws every caster.
    MakeDepthTarget(stillFbo, stillTex);
}

// Soft shadows: the sampler's linear filter blends four compared texels.
void GlBackend::Impl::SetShadowFilter(bool soft) {
    if (shadowFilter == int(soft)) return;
    shadowFilter = int(soft);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, soft ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, soft ? GL_LINEAR : GL_NEAREST);
}

// [SECTION] Fitting

bool GlBackend::Impl::PrepareShadows(const RenderQueue& q, const Camera& cam, const RenderSettings& rs, Vec3 lightDir) {
    if (!shadowFbo || casterModels.empty()) return false;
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
    // While the camera moves the fit moves with it, and every new view would
    // redraw every caster. So a view fitted while the fit changes is made a
    // little larger, and kept while the fit stays inside it and needs no
    // finer texels than it gives; once the fit has held still a few frames
    // the view is fitted tightly again.
    steadyFitFrames = center == lastFitCenter && radius == lastFitRadius ? steadyFitFrames + 1 : 0;
    lastFitCenter = center;
    lastFitRadius = radius;
    bool tight = viewRadius == radius && viewCenter == center;
    bool viewHolds = shadowValid && viewLightDir == lightDir &&
                     glm::length(center - viewCenter) + radius <= viewRadius && viewRadius <= radius * kShadowSlack;
    if (!(viewHolds && (tight || steadyFitFrames < kSteadyFitFrames))) {
        viewLightDir = lightDir;
        viewCenter = center;
        // The first view, and one after the fit has rested, is tight.
        bool moving = shadowValid && steadyFitFrames < kSteadyFitFrames;
        viewRadius = moving ? radius * kShadowSlack : radius;
    }
    center = viewCenter;
    radius = viewRadius;
    Vec3 up = std::abs(lightDir.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 view = glm::lookAt(center - lightDir * (radius * 2), center, up);
    Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.01f, radius * 4);
    frameBlock.lightViewProj = proj * view;
    frameBlock.fogParams.z = 1.0f / float(kShadowSize);

    // A caster counts as where the map has it while no corner of its bounds
    // has moved a quarter of a texel (in the map's plane or its depth) from
    // there: the map cannot show less than a texel, and an idling runner
    // sways by about that much, which would otherwise redraw it every frame.
    const Mat4& light = frameBlock.lightViewProj;
    const float tolerance = 0.25f * 2.0f / float(kShadowSize);
    auto near = [&](std::size_t k, const Mat4& drawn) {
        const Mat4& now = casterModels[k];
        if (now == drawn) return true;
        Bounds local = casterMeshes[k]->bounds();
        Mat4 a = light * now, b = light * drawn;
        for (int i = 0; i < 8; ++i) {
            Vec4 c{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                   i & 4 ? local.max.z : local.min.z, 1};
            Vec3 d = glm::abs(Vec3(a * c - b * c));
            if (d.x > tolerance || d.y > tolerance || d.z > tolerance) return false;
        }
        return true;
    };
    auto exact = [&](std::size_t k, const Mat4& before) { return casterModels[k] == before; };

    // A still scene keeps last frame's map: same light view, every caster
    // where the map has it.
    std::vector<char> found;
    std::vector<std::size_t> at;
    bool sameView = shadowValid && light == lastLightViewProj;
    bool same =
        sameView && casterModels.size() == lastCasterMatrices.size() &&
        Match(casterKey, casterModels, lastCasterKey, lastCasterMatrices, found, at, near) == casterModels.size();
    shadowRedraw = !same;
    stillRedraw = fromStill = false;
    if (!same) {
        std::vector<char> pick(casterModels.size(), 1);
        std::vector<Mat4> drawn = casterModels;  // where the redrawn map will have each caster
        if (sameView && stillFbo) {
            // The still map holds if every caster in it is here, where it
            // has it; else it is drawn again with the casters that stood
            // exactly still since the last frame (a swaying one would soon
            // spoil it). Either way the redraw adds only the casters not in it.
            std::vector<char> inStill;
            bool holds = !stillKey.empty() && stillLightViewProj == light &&
                         Match(casterKey, casterModels, stillKey, stillModels, inStill, at, near) == stillModels.size();
            if (holds) {
                for (std::size_t k = 0; k < drawn.size(); ++k)
                    if (inStill[k]) drawn[k] = stillModels[at[k]];
            } else if (frame - stillDrawnFrame > 1 &&
                       Match(casterKey, casterModels, prevCasterKey, prevCasterMatrices, inStill, at, exact) > 0) {
                // (A still map spoilt the frame after it was drawn, say by
                // casters that take turns to move, is not drawn again at
                // once: this frame draws every caster.)
                stillDrawnFrame = frame;
                stillKey.clear();
                stillModels.clear();
                for (std::size_t k = 0; k < casterModels.size(); ++k)
                    if (inStill[k]) {
                        stillKey.insert(stillKey.end(), {casterKey[2 * k], casterKey[2 * k + 1]});
                        stillModels.push_back(casterModels[k]);
                    }
                stillLightViewProj = light;
                BuildCasters(inStill, stillCasters);
                stillRedraw = holds = true;
            }
            if (holds) {
                fromStill = true;
                for (std::size_t k = 0; k < pick.size(); ++k) pick[k] = !inStill[k];
            }
        } else {
            // A new light view: every caster is drawn; the still map waits
            // for a frame whose view holds.
            stillKey.clear();
            stillModels.clear();
        }
        BuildCasters(pick, casters);
        lastCasterKey = casterKey;
        lastCasterMatrices = std::move(drawn);
        lastLightViewProj = light;
        shadowValid = true;
    }
    prevCasterKey = casterKey;
    prevCasterMatrices = casterModels;
    return true;
}

// [SECTION] Drawing

void GlBackend::Impl::DrawShadowMap() {
    ++shadowRenders;
    Upload(shadowGeometry, slot->shadow);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);  // without the test GL writes no depth at all
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Back faces only: half the triangles to bin, and the lit faces sit in
    // front of the stored depth, which keeps them free of acne.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram);
    if (stillRedraw) {
        glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        for (const Batch& b : stillCasters) DrawBatch(b, slot->shadow);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    if (fromStill) {
        // A copy of equal formats and sizes: the driver moves the bytes.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
        glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, shadowFbo);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    for (const Batch& b : casters) DrawBatch(b, slot->shadow);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scene's first draw that reads the map waits until it is drawn;
    // started now, that happens while this thread builds the scene's batches.
    glFlush();
}

}  // namespace engine
