/*
 * Picks the main camera and converts points between world, viewport and screen space. Enabled
 * cameras register in a shared list that main() searches. Conversions pass through viewport space,
 * where x and y run 0..1 across the screen and z is the depth along the camera's forward axis.
 * Matrices are rebuilt from the transform and Screen size on each call, so nothing cached can go
 * stale.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Every enabled camera of every scene, in no particular order.
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() { EnabledCameras().push_back(this); }

// The list holds raw pointers, so a camera has to leave it before its memory is freed.
void Camera::OnDisable() { std::erase(EnabledCameras(), this); }

Camera* Camera::main() {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    // The highest depth wins; on equal depths the earlier created one.
    Camera* best = nullptr;
    for (Camera* c : EnabledCameras()) {
        // The list spans all scenes, so cameras outside the current one are skipped here.
        if (&c->scene() != scene || c->IsDestroyed()) continue;
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && c->GetInstanceID() < best->GetInstanceID()))
            best = c;
    }
    return best;
}

Vec2 Camera::PixelSize() const { return {float(Screen::width()), float(Screen::height())}; }

float Camera::aspect() const {
    Vec2 size = PixelSize();
    // A zero height would divide by zero; 1 stands in for the ratio.
    return size.y > 0 ? size.x / size.y : 1.0f;
}

float Camera::verticalFieldOfView() const {
    const float a = aspect();
    // With fieldOfView 60 and a limit of 0.5625, an aspect of 0.45 scales the half-angle tangent
    // from 0.577 to 0.722, giving about 71.6 degrees. The cap of 170 keeps very narrow screens
    // short of the degenerate 180.
    if (keepWidthBelowAspect <= 0 || a >= keepWidthBelowAspect) return fieldOfView;
    // The same horizontal half-angle as at keepWidthBelowAspect.
    const float halfTan = std::tan(fieldOfView * 0.5f * math::kDeg2Rad) * keepWidthBelowAspect / a;
    return std::min(2 * std::atan(halfTan) * math::kRad2Deg, 170.0f);
}

Mat4 Camera::WorldToCameraMatrix() const {
    const Transform& t = transform();
    // Scale is fixed at 1, so a scaled transform does not distort the view.
    Mat4 world = math::TRS(t.position(), t.rotation(), Vec3(1));
    return glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix() const {
    // glm's left-handed projection looks down +z, as our cameras do.
    return glm::perspectiveLH_NO(verticalFieldOfView() * math::kDeg2Rad, aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec4 view = WorldToCameraMatrix() * Vec4(world, 1);
    Vec4 clip = ProjectionMatrix() * view;
    // A point in the camera's own plane has w near 0 and no projection, so it reports the viewport
    // centre with its depth.
    if (std::abs(clip.w) < 1e-12f) return {0.5f, 0.5f, view.z};
    Vec3 ndc = Vec3(clip) / clip.w;
    // Behind the camera w is negative and x and y come out mirrored; the negative z is what tells
    // such points apart.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    // A point at distance z in front of the camera, along the ray through it.
    Ray ray = ViewportPointToRay(viewport);
    const Transform& t = transform();
    Vec3 forward = t.rotation() * math::kForward;
    float along = glm::dot(ray.direction, forward);
    // The ray starts on the near plane, so the depth already covered is subtracted, and dividing
    // by `along` turns depth into slanted ray length. For depth 10, near 0.3 and along 0.8 that is
    // 9.7 / 0.8 = 12.125.
    float distance = along > 1e-6f ? (viewport.z - glm::dot(ray.origin - t.position(), forward)) / along : 0;
    return ray.GetPoint(distance);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    Vec2 size = PixelSize();
    return {size.x > 0 ? screen.x / size.x : 0, size.y > 0 ? screen.y / size.y : 0, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
    Vec2 size = PixelSize();
    return {viewport.x * size.x, viewport.y * size.y, viewport.z};
}

Ray Camera::ViewportPointToRay(Vec3 viewport) const {
    Mat4 inverse = glm::inverse(ViewProjection());
    // Clip depth runs from -1 at the near plane to 1 at the far one, matching the _NO projection.
    // Both points need the divide by w before they can be subtracted.
    Vec4 nearPoint = inverse * Vec4(viewport.x * 2 - 1, viewport.y * 2 - 1, -1, 1);
    Vec4 farPoint = inverse * Vec4(viewport.x * 2 - 1, viewport.y * 2 - 1, 1, 1);
    Vec3 a = Vec3(nearPoint) / nearPoint.w;
    Vec3 b = Vec3(farPoint) / farPoint.w;
    return {a, glm::normalize(b - a)};
}

Ray Camera::ScreenPointToRay(Vec3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
