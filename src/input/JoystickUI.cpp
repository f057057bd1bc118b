/*
 * Update shows or hides the picture on press and release, and FixedUpdate moves the knob while the
 * pointer is held. Show sets both camera-local points to the pointer; Place projects such a point
 * to the screen, and PlaceOnScreen works out the anchored position that puts the pivot there.
 */
#include "input/JoystickUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "input/ControlCamera.h"
#include "input/InputController.h"
#include "input/InputJoyStick.h"

namespace {
constexpr float kKnobStep = 0.25f;
}

void JoystickUI::OnEnable() {
    // Update reacts only to the frame of the press, so a press already in progress has to be
    // picked up here.
    const InputController* input = InputController::Instance;
    if (input && (input->GetPointerHeld() || input->GetPointerDown()))
        Show();
    else
        Hide();
}

void JoystickUI::Update() {
    const InputController* input = InputController::Instance;
    if (!input) return;
    if (input->GetPointerDown())
        Show();
    else if (input->GetPointerUp())
        Hide();
}

void JoystickUI::FixedUpdate() {
    const InputController* input = InputController::Instance;
    const InputJoyStick* joystick = InputJoyStick::Instance;
    if (!input || !joystick || !input->GetPointerHeld()) return;
    engine::Vec2 a = joystick->GetAxis();
    engine::Vec3 v(a.x * radius, a.y * radius, 0);
    float length = glm::length(v);
    float limit = radius > 0 ? radius : 0;
    // The axis is at most 1 long, so a positive radius leaves little to trim. A negative radius
    // gives a limit of 0, which holds the knob on the centre instead of sending it the opposite
    // way.
    if (length > limit) v = length > 0 ? v * (limit / length) : engine::Vec3(0);
    engine::Quat ring = outline ? outline->transform().rotation() : engine::Quat(1, 0, 0, 0);
    engine::Vec3 target = ringLocal + ring * v;
    // With a still target at distance 1, the gap is 0.75 after one step and 0.5625 after two.
    knobLocal += (target - knobLocal) * kKnobStep;
    Place(point, knobLocal);
}

void JoystickUI::Show() {
    if (outline) outline->gameObject().SetActive(true);
    if (point) point->gameObject().SetActive(true);
    const engine::Camera* camera = ControlCamera();
    const InputController* input = InputController::Instance;
    if (!camera || !input) return;
    ringLocal = camera->transform().InverseTransformPoint(TouchPosition());
    knobLocal = ringLocal;
    Place(outline, ringLocal);
    Place(point, knobLocal);
}

void JoystickUI::Hide() {
    if (outline) outline->gameObject().SetActive(false);
    if (point) point->gameObject().SetActive(false);
}

engine::Vec3 JoystickUI::TouchPosition() const {
    const engine::Camera* camera = ControlCamera();
    const InputController* input = InputController::Instance;
    if (!camera || !input) return engine::Vec3(0);
    return camera->transform().TransformPoint(
        InputController::ScreenToLocalCameraPosition(input->PointerPosition(), z, *camera));
}

void JoystickUI::Place(const engine::Ref<engine::Image>& image, engine::Vec3 local) const {
    const engine::Camera* camera = ControlCamera();
    if (!image || !camera) return;
    auto* rect = image->GetComponent<engine::RectTransform>();
    if (!rect) return;
    engine::Vec3 screen = camera->WorldToScreenPoint(camera->transform().TransformPoint(local));
    PlaceOnScreen(*rect, {screen.x, screen.y});
}

void JoystickUI::PlaceOnScreen(engine::RectTransform& rect, engine::Vec2 screen) {
    engine::RectLayout parent;
    if (engine::Transform* p = rect.transform().parent()) {
        parent = engine::RectTransform::LayoutOf(p->gameObject());
    } else {
        parent.rect = {0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    }
    // The inverse takes the screen point into the parent's own coordinates, where the anchors
    // below are measured too.
    engine::Vec2 local(glm::inverse(parent.toScreen) * engine::Vec4(screen, 0, 1));
    engine::Vec2 size = parent.rect.size();
    engine::Vec2 anchorLo = parent.rect.min() + rect.anchorMin * size;
    engine::Vec2 anchorHi = parent.rect.min() + rect.anchorMax * size;
    // With both anchors at 0.5 in a parent spanning 0 to 800, the reference is 400, so a local x
    // of 500 is stored as 100. When the anchors differ, the pivot picks the reference between
    // them.
    rect.anchoredPosition = local - (anchorLo + (anchorHi - anchorLo) * rect.pivot);
}
