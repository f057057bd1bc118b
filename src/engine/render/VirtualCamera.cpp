/*
 * Computes virtual camera poses and decides which camera is live. While enabled, a camera sits in
 * the scene's VirtualCameraRegistry. UpdateCamera turns its targets into a position and rotation,
 * writes them to its own transform and stores them in run_.state for State() to return. The
 * registry holds raw pointers in the order of enabling, so a camera must leave it before being
 * freed, which OnDisable and OnDestroy see to.
 */
#include "engine/render/VirtualCamera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
    // The clamp keeps the unclamped lerp below between the two fields of view.
    t = math::Clamp01(t);
    return {glm::mix(a.position, b.position, t),
            glm::normalize(glm::slerp(a.rotation, b.rotation, t)),
            math::LerpUnclamped(a.fieldOfView, b.fieldOfView, t)};
}

// [SECTION] VirtualCamera

void VirtualCamera::OnEnable() {
    run_.snap = true;
    run_.velocity = Vec3(0);
    run_.state = {transform().position(), transform().rotation(), fieldOfView};
    scene().Service<VirtualCameraRegistry>().Add(*this);
}

void VirtualCamera::OnDisable() {
    if (auto* registry = scene().FindService<VirtualCameraRegistry>()) registry->Remove(*this);
}

void VirtualCamera::OnDestroy() {
    if (auto* registry = scene().FindService<VirtualCameraRegistry>()) registry->Remove(*this);
}

void VirtualCamera::Prioritize() {
    // A disabled camera must not enter the list through here; OnEnable adds it later.
    if (!isActiveAndEnabled()) return;
    scene().Service<VirtualCameraRegistry>().Add(*this);
}

namespace {
// A target counts as gone from the moment its object is destroyed, not only
// once it has been freed at the end of that frame.
template <class T>
void DropIfDestroyed(Ref<T>& target) {
    if (T* t = target.Get(); !t || t->gameObject().IsDestroyed()) target.Reset();
}
}  // namespace

void VirtualCamera::UpdateCamera(float delta) {
    const std::int64_t frame = scene().clock().frameCount;
    // The frame's first call wins, so its delta is the one that drives the damping.
    if (run_.updatedFrame == frame) return;
    run_.updatedFrame = frame;

    DropIfDestroyed(follow);
    DropIfDestroyed(lookAt);
    Transform& self = transform();

    Vec3 position = self.position();
    Transform* target = follow.Get();
    // With -1 standing for no target, gaining, losing or swapping one all show up as a changed id.
    const InstanceId targetId = target ? target->GetInstanceID() : -1;
    if (targetId != run_.followed) {
        run_.followed = targetId;
        run_.snap = true;
    }
    if (target) {
        const Vec3 goal = target->position() + followOffset;
        if (run_.snap || !(followDamping > 0)) {
            position = goal;
            run_.velocity = Vec3(0);
        } else {
            position = math::SmoothDamp(position, goal, run_.velocity, followDamping,
                                        std::max(0.0f, delta));
        }
        self.SetPosition(position);
    }
    // Cleared even without a target; one assigned later sets it again through its new id.
    run_.snap = false;

    Quat rotation = self.rotation();
    if (Transform* aim = lookAt.Get()) {
        const Vec3 direction = aim->position() + lookAtOffset - position;
        // Standing on the point looked at leaves the rotation as it was.
        if (glm::length(direction) > 1e-5f) {
            rotation = math::LookRotation(direction);
            self.SetRotation(rotation);
        }
    }
    run_.state = {position, rotation, fieldOfView};
}

// [SECTION] VirtualCameraRegistry

void VirtualCameraRegistry::Add(VirtualCamera& camera) {
    // Removing first keeps a single entry per camera and moves a re-added one to the back, where
    // it wins ties.
    Remove(camera);
    cameras_.push_back(&camera);
}

void VirtualCameraRegistry::Remove(VirtualCamera& camera) {
    std::erase(cameras_, &camera);
}

VirtualCamera* VirtualCameraRegistry::Live() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* c : cameras_) {
        // One destroyed this frame already yields, though it lives until the end of it.
        if (c->IsDestroyed() || c->gameObject().IsDestroyed()) continue;
        // The >= lets later entries win ties: priorities 10, 20, 20 pick the third.
        if (!best || c->priority >= best->priority) best = c;
    }
    return best;
}

}  // namespace engine
