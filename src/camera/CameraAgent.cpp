/*
 * Moves the camera in two smoothed steps per LateUpdate, first the follow and then the pull-back.
 * Both recover the followed point from the transform and appliedDistance, then write the pose back
 * through PlaceAt, which keeps those two in agreement. The conversions and rays use the camera
 * found in Awake.
 */
#include "camera/CameraAgent.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

void CameraAgent::Awake() {
    camera_ = GetComponent<engine::Camera>();
    initialPositionRotation = {transform().localPosition(), transform().localRotation()};
    isActive = true;
    SetCameraDepthTextureMode();
}

void CameraAgent::LateUpdate() {
    if (!target.IsAlive()) target.Reset();
    if (isActive && HasTarget()) {
        Follow();
        ApplyDistance();
    }
}

// [SECTION] Follow and pull-back

engine::Vec3 CameraAgent::FollowPoint() const {
    // Inverse of PlaceAt, so it holds only while appliedDistance matches the pull-back in the
    // transform.
    return transform().position() + transform().forward() * appliedDistance;
}

engine::Vec3 CameraAgent::Goal(engine::Vec3 from) const {
    engine::Vec3 goal = target->position() + positionOffset;
    // Copying the current coordinate makes the difference zero on a frozen axis, for both the step
    // and IsOnTarget.
    if (freezeX) goal.x = from.x;
    if (freezeY) goal.y = from.y;
    return goal;
}

void CameraAgent::PlaceAt(engine::Vec3 followPoint, float pullBack) {
    transform().SetPosition(followPoint - transform().forward() * pullBack);
    appliedDistance = pullBack;
}

void CameraAgent::Follow() {
    if (!HasTarget()) return;
    engine::Vec3 from = FollowPoint();
    // Per frame, not per second: at 0.1, a gap of 10 shrinks to 9, then 8.1.
    float s = engine::math::Clamp01(smoothness);
    PlaceAt(from + (Goal(from) - from) * s, appliedDistance);
}

void CameraAgent::FollowNow() {
    if (!HasTarget()) return;
    PlaceAt(Goal(FollowPoint()), appliedDistance);
}

void CameraAgent::ApplyDistance() {
    engine::Vec3 from = FollowPoint();
    // With distance 10 and smoothness 0.01, this goes 0, 0.1, 0.199.
    currentDistance += (distance - currentDistance) * engine::math::Clamp01(distanceSmoothness);
    PlaceAt(from, currentDistance);
}

void CameraAgent::ResetDistance() {
    engine::Vec3 from = FollowPoint();
    // Zeroed too, or the next ApplyDistance would ease back out.
    distance = 0;
    currentDistance = 0;
    PlaceAt(from, 0);
}

void CameraAgent::ResetCamera() {
    transform().SetLocalPositionAndRotation(initialPositionRotation.first, initialPositionRotation.second);
    // The restored pose has no pull-back in it; a stale value would shift FollowPoint forward.
    appliedDistance = 0;
}

bool CameraAgent::IsOnTarget() const {
    if (!HasTarget()) return false;
    engine::Vec3 from = FollowPoint();
    engine::Vec3 d = Goal(from) - from;
    // Squared length, so about 0.32 units.
    return glm::dot(d, d) < 0.1f;
}

// [SECTION] Conversions and rays

engine::Vec3 CameraAgent::GetScreenToWorldPoint(engine::Vec3 screenPoint) const {
    return camera_ ? camera_->ScreenToWorldPoint(screenPoint) : screenPoint;
}

engine::Vec3 CameraAgent::GetWorldToScreenPoint(engine::Vec3 worldPoint) const {
    return camera_ ? camera_->WorldToScreenPoint(worldPoint) : worldPoint;
}

engine::Ray CameraAgent::GetScreenPointerRay(engine::Vec3 pointer) const {
    if (!camera_) return {transform().position(), transform().forward()};
    return camera_->ScreenPointToRay(pointer);
}

engine::Ray CameraAgent::GetScreenCenterRay() const {
    if (!camera_) return {transform().position(), transform().forward()};
    return camera_->ViewportPointToRay({0.5f, 0.5f, 0.5f});
}

void CameraAgent::SetCameraDepthTextureMode() {
    // Nothing to switch on yet: the renderer draws colour and depth only for
    // itself. The mode stays in the field for effects that will read it.
}
