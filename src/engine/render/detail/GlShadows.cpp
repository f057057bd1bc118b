// The GL back end's shadow map (GlBackendImpl.h): one depth texture of
// kShadowSize from the main Light, its orthographic view fitted each frame
// around the casters near what the camera looks at. A still scene keeps last
// frame's map: it is drawn again only when the light's view or a caster (its
// mesh, version or place) changed. Without a complete framebuffer the back
// end draws without shadows.
//
// [SECTION] index: Setup, Fitting, Drawing.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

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

void GlBackend::Impl::SetupShadowMap() {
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

// [SECTION] Drawing

void GlBackend::Impl::DrawShadowMap() {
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

}  // namespace engine
