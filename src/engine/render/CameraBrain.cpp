/*
 * Moves the Camera on the brain's object to the pose of the live virtual camera. LateUpdate
 * updates the registry's cameras, takes the live one, sets up a blend through BlendFor when it has
 * changed, and writes position, rotation and field of view. A blend's start is read back from the
 * Camera itself, so what one frame wrote feeds a switch in the next.
 */
#include "engine/render/CameraBrain.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

// At t = 0.25 EaseInOut gives 0.0625 * 2.5, about 0.156, against 0.25 for Linear; Cut gives full
// weight even at 0.
float CameraBlendDefinition::Weight(float t) const {
    t = math::Clamp01(t);
    switch (style) {
        case CameraBlendStyle::Cut:
            return 1;
        case CameraBlendStyle::Linear:
            return t;
        case CameraBlendStyle::EaseInOut:
            return t * t * (3 - 2 * t);
    }
    return t;
}

// An exact pair returns at once; of each wildcard kind the first entry is kept until the loop
// ends, so list order decides between duplicates.
CameraBlendDefinition CameraBrain::BlendFor(std::string_view from, std::string_view to) const {
    const CameraCustomBlend* anyToTo = nullptr;
    const CameraCustomBlend* fromToAny = nullptr;
    for (const CameraCustomBlend& b : customBlends) {
        const bool fromMatches = b.from == from, toMatches = b.to == to;
        if (fromMatches && toMatches) return {b.style, b.time};
        if (!anyToTo && b.from == "*" && toMatches) anyToTo = &b;
        if (!fromToAny && fromMatches && b.to == "*") fromToAny = &b;
    }
    if (anyToTo) return {anyToTo->style, anyToTo->time};
    if (fromToAny) return {fromToAny->style, fromToAny->time};
    return defaultBlend;
}

Camera* CameraBrain::Target() {
    Camera* camera = GetComponent<Camera>();
    if (!camera && !warnedNoCamera_) {
        warnedNoCamera_ = true;
        Log::Warning("camera",
                     "CameraBrain on '{0}' has no Camera on its object; it drives nothing",
                     gameObject().name);
    }
    return camera;
}

void CameraBrain::LateUpdate() {
    Camera* camera = Target();
    if (!camera) return;
    const float delta = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();

    VirtualCamera* next = nullptr;
    if (auto* registry = scene().FindService<VirtualCameraRegistry>()) {
        // A copy: an update never enables cameras, but stay safe if one does.
        const std::vector<VirtualCamera*> cameras = registry->cameras();
        for (VirtualCamera* c : cameras) c->UpdateCamera(delta);
        next = registry->Live();
    }
    if (!next) {
        // liveName_ and driven_ stay as they are, so a camera enabled later still blends from the
        // held view, under the last live camera's name.
        live_.Reset();
        blendFrom_.Reset();
        blending_ = false;
        return;
    }

    Transform& view = camera->transform();
    if (next != live_.Get()) {
        const CameraState shown{view.position(), view.rotation(), camera->fieldOfView};
        const CameraBlendDefinition blend = BlendFor(liveName_, next->gameObject().name);
        // The negated test also catches NaN, so the division by blend_.time below has a positive
        // divisor.
        if (!driven_ || blend.style == CameraBlendStyle::Cut || !(blend.time > 0)) {
            blending_ = false;
            blendFrom_.Reset();
        } else {
            VirtualCamera* outgoing = live_.Get();
            // During a blend the view is at neither camera's pose, so a new blend starts from the
            // frozen pose in `shown` instead of following the outgoing camera.
            const bool outgoingLive = !blending_ && outgoing && outgoing->isActiveAndEnabled() &&
                                      !outgoing->gameObject().IsDestroyed();
            blendFrom_ = outgoingLive ? outgoing : nullptr;
            fromPose_ = shown;
            blend_ = blend;
            elapsed_ = 0;
            blending_ = true;
        }
        live_ = next;
        liveName_ = next->gameObject().name;
    }

    CameraState pose = next->State();
    if (blending_) {
        // With a time of 2 s and a delta of 0.02 s, the switch frame already has t = 0.01.
        elapsed_ += delta;
        const float t = elapsed_ / blend_.time;
        if (t >= 1) {
            blending_ = false;
            blendFrom_.Reset();
        } else {
            VirtualCamera* from = blendFrom_.Get();
            if (from && from->isActiveAndEnabled() && !from->gameObject().IsDestroyed())
                fromPose_ = from->State();
            else
                blendFrom_.Reset();  // gone mid-blend: hold its last pose
            pose = CameraState::Lerp(fromPose_, pose, blend_.Weight(t));
        }
    }
    view.SetPositionAndRotation(pose.position, pose.rotation);
    camera->fieldOfView = pose.fieldOfView;
    driven_ = true;
}

}  // namespace engine
