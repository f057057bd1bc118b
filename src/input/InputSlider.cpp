/*
 * While the press lasts, Update eases axis toward the pointer's movement since the last sample,
 * which lastPosition carries from frame to frame.
 */
#include "input/InputSlider.h"

#include "input/ControlCamera.h"
#include "input/InputController.h"

InputSlider* InputSlider::Instance = nullptr;

void InputSlider::Awake() { Instance = this; }

void InputSlider::OnEnable() {
    pressSeen = false;
    axis = 0;
}

void InputSlider::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

engine::Vec3 InputSlider::ScreenToLocalCamPos(engine::Vec3 screenPoint, float zDistance,
                                              const engine::Camera& camera) {
    return InputController::ScreenToLocalCameraPosition(screenPoint, zDistance, camera);
}

void InputSlider::Update() {
    const InputController* input = InputController::Instance;
    const engine::Camera* camera = input ? ControlCamera() : nullptr;
    if (!camera) return;
    engine::Vec3 p = ScreenToLocalCamPos(input->PointerPosition(), camZ, *camera);

    // Taking a fresh sample here makes the press's first movement zero, because the held branch
    // then subtracts p from itself.
    if (input->GetPointerDown() || (input->GetPointerHeld() && !pressSeen)) {
        lastPosition = p;
        pressSeen = true;
    }
    if (input->GetPointerHeld()) {
        float s = engine::math::Clamp01(smoothness);
        // With speed 2, smoothness 0.5 and axis 0, a move of 0.1 gives 0.1; a still pointer then
        // halves it to 0.05.
        axis += ((p.x - lastPosition.x) * speed - axis) * s;
        lastPosition = p;
    } else if (input->GetPointerUp()) {
        axis = 0;
        lastPosition = engine::Vec3(0);
        pressSeen = false;
    }
}
