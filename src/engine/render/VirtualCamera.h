// VirtualCamera: a camera pose that a CameraBrain can hand to the real
// camera, placed by its own transform or by targets it tracks.
//
// Position: without a follow target the object's own transform; with one,
// the target's position plus `followOffset`, reached with critically damped
// smoothing over about `followDamping` seconds (0 snaps). A camera snaps
// rather than glides on its first update after being enabled and whenever
// its follow target changes, so switching targets is the brain's blend, not a
// fly-over. Rotation: looking from that position at `lookAt` (plus
// `lookAtOffset`) when set, else the object's own rotation. A target whose
// object is destroyed is dropped (the field reads null from then on) and the
// camera stays where it last was.
//
// The camera moves its own transform to the pose it computes, so other code
// sees where it is. It is updated by the brain in LateUpdate, at most once
// per frame, so damping does not depend on the number of brains.
//
// Selection: the enabled camera with the highest `priority` is live; among
// equals, the one enabled most recently (or last `Prioritize()`d).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Scene;

// What a virtual camera gives the real one.
struct CameraState {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;

    // Position and field of view linearly, rotation along the shorter arc.
    static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

class VirtualCamera : public Component {
    ENGINE_COMPONENT(VirtualCamera)
public:
    int priority = 10;
    Ref<Transform> follow;
    Vec3 followOffset{0};
    float followDamping = 0;  // seconds; 0 snaps to the target every frame
    Ref<Transform> lookAt;
    Vec3 lookAtOffset{0};
    float fieldOfView = 60;  // vertical, degrees

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("priority", priority);
        v("follow", follow);
        v("followOffset", followOffset);
        v("followDamping", followDamping);
        v("lookAt", lookAt);
        v("lookAtOffset", lookAtOffset);
        v("fieldOfView", fieldOfView);
    }

    // The pose computed by the last update (the transform's until the first).
    const CameraState& State() const { return run_.state; }
    // Jumps to the follow target on the next update instead of damping there
    // (after teleporting a target, say).
    void Snap() { run_.snap = true; }
    // Wins ties of priority from now on, as if enabled last.
    void Prioritize();

    // Follows and aims for this frame; later calls in the same frame do
    // nothing. The brain calls it for every enabled camera.
    void UpdateCamera(float delta);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Runtime state; a copy (Instantiate) starts fresh.
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) : Runtime() {}
        Runtime& operator=(const Runtime&) = delete;

        CameraState state;
        Vec3 velocity{0};
        bool snap = true;
        InstanceId followed = -1;  // id of the follow target seen last
        std::int64_t updatedFrame = -1;
    };
    Runtime run_;
};

// The enabled virtual cameras of a scene in the order they were enabled; a
// scene service.
class VirtualCameraRegistry {
public:
    explicit VirtualCameraRegistry(Scene&) {}

    void Add(VirtualCamera& camera);
    void Remove(VirtualCamera& camera);
    // The highest priority, ties to the latest added; null if none.
    VirtualCamera* Live() const;
    const std::vector<VirtualCamera*>& cameras() const { return cameras_; }

private:
    std::vector<VirtualCamera*> cameras_;
};

}  // namespace engine
