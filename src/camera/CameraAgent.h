// CameraAgent: the component on the main camera that the rest of the game asks
// for screen/world conversions and pointer rays. It can also follow a target
// with a smoothed step per frame and pull back along its view direction by a
// smoothed distance.
//
// The pull-back is kept apart from the follow: the agent follows a point of
// its own (where it would be without pull-back) and stands `Distance()` behind
// it. So a frozen axis stays frozen and the pull-back is exactly the smoothed
// distance, however many frames it has been applied. A target whose object is
// destroyed is dropped, and the agent stays where it is.
//
// The follow runs in LateUpdate. When a CameraBrain drives the same camera,
// leave `target` empty: the live virtual camera places the view then.
#pragma once

#include <utility>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include "engine/render/Camera.h"

class CameraAgent : public engine::Component {
    ENGINE_COMPONENT(CameraAgent)

public:
    // What the camera renders besides colour, for effects that sample it. The
    // renderer has no such buffers yet, so the value is kept for when it does.
    enum class DepthTextureMode { None, Depth, DepthNormals, MotionVectors };

    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    engine::Ref<engine::Transform> target;
    engine::Vec3 positionOffset{0};
    float smoothness = 0.1f;          // share of the remaining way per frame
    float distance = 0;               // wanted pull-back
    float distanceSmoothness = 0.01f; // share of the remaining distance change per frame
    bool freezeX = false;
    bool freezeY = false;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("depthTextureMode", depthTextureMode);
        v("target", target);
        v("positionOffset", positionOffset);
        v("smoothness", smoothness);
        v("distance", distance);
        v("distanceSmoothness", distanceSmoothness);
        v("freezeX", freezeX);
        v("freezeY", freezeY);
    }

    // The camera of the same object, taken at creation (null if there is none).
    engine::Camera* Camera() const { return camera_.Get(); }
    bool FreezeX() const { return freezeX; }
    bool FreezeY() const { return freezeY; }
    void SetFreezeX(bool on) { freezeX = on; }
    void SetFreezeY(bool on) { freezeY = on; }
    float Distance() const { return currentDistance; }
    bool IsActive() const { return isActive; }
    bool IsOnFinish() const { return isOnFinish; }
    void SetIsOnFinish(bool on) { isOnFinish = on; }

    void SetTarget(engine::Transform* newTarget) { target = newTarget; }
    // One smoothed step toward the target (plus offset), frozen axes kept.
    void Follow();
    // At the target at once (frozen axes kept).
    void FollowNow();
    // One smoothed step of the pull-back toward `distance`.
    void ApplyDistance();
    void SetDistance(float value) { distance = value; }
    void IncreaseDistance(float amount) { distance += amount; }
    void DecreaseDistance(float amount) { distance -= amount; }
    // No pull-back from now on, also none on screen.
    void ResetDistance();
    // Back to the local pose of creation, without pull-back.
    void ResetCamera();
    void Activate() { isActive = true; }
    void Deactivate() { isActive = false; }
    // Within 0.1 (squared) of the target plus offset, on the axes it follows;
    // false without a target.
    bool IsOnTarget() const;

    // The camera's conversions, unchanged; the point itself without a camera.
    engine::Vec3 GetScreenToWorldPoint(engine::Vec3 screenPoint) const;
    engine::Vec3 GetWorldToScreenPoint(engine::Vec3 worldPoint) const;
    // Through a pointer's screen point (InputController::CurrentPointer for the player's).
    engine::Ray GetScreenPointerRay(engine::Vec3 pointer) const;
    engine::Ray GetScreenCenterRay() const;
    void SetCameraDepthTextureMode();

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    // Where the agent would stand without its pull-back.
    engine::Vec3 FollowPoint() const;
    engine::Vec3 Goal(engine::Vec3 from) const;
    void PlaceAt(engine::Vec3 followPoint, float pullBack);
    bool HasTarget() const { return target.IsAlive(); }

    engine::Ref<engine::Camera> camera_;
    std::pair<engine::Vec3, engine::Quat> initialPositionRotation{engine::Vec3(0), engine::Quat(1, 0, 0, 0)};
    float currentDistance = 0;
    float appliedDistance = 0;  // the pull-back the transform stands at now
    bool isActive = true;
    bool isOnFinish = false;
};

template <>
struct engine::EnumNames<CameraAgent::DepthTextureMode> {
    static constexpr EnumName<CameraAgent::DepthTextureMode> values[] = {
        {CameraAgent::DepthTextureMode::None, "None"},
        {CameraAgent::DepthTextureMode::Depth, "Depth"},
        {CameraAgent::DepthTextureMode::DepthNormals, "DepthNormals"},
        {CameraAgent::DepthTextureMode::MotionVectors, "MotionVectors"}};
};
