/*
 * Each frame Update measures the pointer in camera-local space, takes its offset from the anchored
 * centre as the target drag, and copies or eases that target into the drag that GetAxis reads.
 * Anchor gives a press its origin, and the anchored flag lets a held frame tell whether that has
 * been done. With no camera, Update leaves early and the axis keeps its last value.
 */
#include "input/InputJoyStick.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "input/ControlCamera.h"
#include "input/InputController.h"

InputJoyStick* InputJoyStick::Instance = nullptr;

namespace {
constexpr float kTinyLength = 0.00001f;
}

void InputJoyStick::Awake() {
    Instance = this;
    if (radius <= 0)
        engine::Log::Warning("input", "InputJoyStick on \"{0}\": radius {1} is not above 0; the axis is all or nothing",
                             gameObject().name, radius);
}

void InputJoyStick::OnEnable() {
    anchored = false;
    targetDragLocalCamDirection = engine::Vec3(0);
    dragLocalCamDirection = engine::Vec3(0);
}

void InputJoyStick::OnDestroy() {
    // Another joystick may have taken over Instance in its own Awake; the check keeps this one
    // from clearing it.
    if (Instance == this) Instance = nullptr;
}

engine::Vec3 InputJoyStick::ScreenToLocalCamPos(engine::Vec3 screenPoint, float zDistance,
                                                const engine::Camera& camera) {
    return InputController::ScreenToLocalCameraPosition(screenPoint, zDistance, camera);
}

void InputJoyStick::Anchor(engine::Vec3 p) {
    startCamLocalPosition = p;
    startPosition = InputController::Instance->PointerNormalizedPosition();
    targetDragLocalCamDirection = engine::Vec3(0);
    anchored = true;
}

void InputJoyStick::Update() {
    const InputController* input = InputController::Instance;
    const engine::Camera* camera = input ? ControlCamera() : nullptr;
    if (!camera) return;
    engine::Vec3 p = ScreenToLocalCamPos(input->PointerPosition(), camZ, *camera);

    if (input->GetPointerDown()) {
        Anchor(p);
    } else if (input->GetPointerHeld()) {
        if (!anchored) {
            Anchor(p);
        } else {
            targetDragLocalCamDirection = p - startCamLocalPosition;
            float length = glm::length(targetDragLocalCamDirection);
            float leash = std::max(radius, 0.0f);
            if (!fixedInitialPosition && length > leash) {
                engine::Vec3 unit = length > kTinyLength ? targetDragLocalCamDirection / length : engine::Vec3(0);
                // The centre moves by just the excess: with radius 1 and a drag of 3 it moves 2.
                // The target stays 3 for this frame, and GetAxis clamps it.
                startCamLocalPosition += unit * (length - leash);
            }
        }
    } else if (input->GetPointerUp()) {
        targetDragLocalCamDirection = engine::Vec3(0);
    }

    if (smoothness < 0) {
        dragLocalCamDirection = targetDragLocalCamDirection;
    } else {
        // The clamp keeps a long frame from overshooting: at smoothness 10, a 0.02 s frame covers
        // 0.2 of the gap and a 0.5 s frame all of it.
        float t = engine::math::Clamp01(engine::Time::deltaTime() * smoothness);
        dragLocalCamDirection += (targetDragLocalCamDirection - dragLocalCamDirection) * t;
    }
}

engine::Vec2 InputJoyStick::GetAxis() const {
    engine::Vec2 flat(dragLocalCamDirection);
    float flatLength = glm::length(flat);
    engine::Vec2 direction = flatLength > kTinyLength ? flat / flatLength : engine::Vec2(0);
    float length = glm::length(dragLocalCamDirection);
    float deflection = radius > 0 ? std::clamp(length / radius, 0.0f, 1.0f) : (length > kTinyLength ? 1.0f : 0.0f);
    return direction * deflection;
}
