/*
 * Each Update first decides whether blockers shut the pointer out, then either rebuilds the flags
 * from touch or mouse state or clears just the one-frame ones. The blocker check and the press,
 * release and held steps share one cached UI raycast, so the cache is reset before them. Swipe
 * detection comes last because it reads the held flag and the movement set by the steps before it.
 * The blocker check also switches the UI event system on or off as a side effect.
 */
#include "input/InputController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

InputController* InputController::Instance = nullptr;

// [SECTION] Lifecycle

void InputController::Awake() {
    Instance = this;
    // A reference set in the scene wins; the current system and then the scene search are
    // fallbacks.
    if (!eventSystem) eventSystem = engine::EventSystem::current();
    // Inside a loaded scene the event system may not have woken yet.
    if (!eventSystem) eventSystem = scene().FindObjectOfType<engine::EventSystem>(true);
    DisableEventSystem();
}

// The routine switches the event system on without asking the blockers; the next Update that finds
// the pointer blocked switches it off again.
void InputController::Start() { StartRoutine(EnableEventSystemSoon()); }

engine::Routine InputController::EnableEventSystemSoon() {
    // Real seconds: a paused game still gets its UI back.
    co_await engine::WaitRealSeconds(0.1f);
    EnableEventSystem();
}

void InputController::OnDestroy() {
    // A controller that woke later may have taken over Instance, and destroying the older one must
    // not clear it.
    if (Instance == this) Instance = nullptr;
}

void InputController::Update() {
    // Must precede IsBlocked, which may raycast; otherwise blockers and flags would be judged by
    // the previous frame's hits.
    raycastDone = false;
    if (!IsBlocked()) {
        ResetInput();
        DetectInput();
        GetMouseDelta();
        DetectSwipe();
    } else {
        // Held flags stay as they were; what happens once must not repeat.
        flags.pointerDown = flags.pointerDownOnScene = flags.pointerDownOnUI = false;
        flags.pointerUp = flags.pointerUpOnScene = flags.pointerUpOnUI = false;
        flags.swipe = flags.swipeOnScene = flags.swipeOnUI = false;
        // Keeps lastMousePosition current while blocked. Without it the first free frame would
        // report all the movement made meanwhile as one jump, which could pass for a swipe.
        GetMouseDelta();
    }
}

// [SECTION] Pointer

engine::Vec3 InputController::PointerPosition() const {
    if (engine::Input::touchCount() > 0) return {engine::Input::GetTouch(0).position, 0};
    return engine::Input::mousePosition();
}

engine::Vec2 InputController::PointerNormalizedPosition() const {
    engine::Vec3 p = PointerPosition();
    int w = engine::Screen::width(), h = engine::Screen::height();
    return {w > 0 ? p.x / static_cast<float>(w) : 0.0f, h > 0 ? p.y / static_cast<float>(h) : 0.0f};
}

engine::Vec2 InputController::PointerDeltaPosition() const {
    if (engine::Input::touchCount() > 0) return engine::Input::GetTouch(0).deltaPosition;
    return mouseDeltaPosition;
}

engine::Vec2 InputController::PointerNoralizedDeltaPosition() const {
    engine::Vec2 d = PointerDeltaPosition();
    int w = engine::Screen::width(), h = engine::Screen::height();
    if (w <= 0 || h <= 0) return engine::Vec2(0);
    // Whole widths in the height, on purpose: tall phones scale by 2, landscape by 0.
    int q = h / w;
    // The integer q drops the fraction: on a 1080 by 2340 screen it is 2, so a movement of (108,
    // 234) pixels gives (0.1, 0.2).
    return {d.x / static_cast<float>(w), d.y / static_cast<float>(h) * static_cast<float>(q)};
}

engine::Vec3 InputController::ScreenToLocalCameraPosition(engine::Vec3 screenPoint, float zDistance,
                                                          const engine::Camera& camera) {
    // The screen point's own z is ignored; zDistance takes its place.
    engine::Vec3 world = camera.ScreenToWorldPoint({screenPoint.x, screenPoint.y, zDistance});
    return camera.transform().InverseTransformPoint(world);
}

// [SECTION] Blockers

void InputController::AddBlocker(engine::RectTransform* blocker) {
    if (!blocker) {
        engine::Log::Warning("input", "InputController: AddBlocker got no rectangle; the blockers stay as they are");
        return;
    }
    blockers.emplace_back(blocker);
}

void InputController::SetBlocker(engine::RectTransform* blocker) {
    blockers.clear();
    if (!blocker) {
        engine::Log::Warning("input", "InputController: SetBlocker got no rectangle; input is no longer confined");
        return;
    }
    blockers.emplace_back(blocker);
}

void InputController::RemoveAllBlockers() { blockers.clear(); }

void InputController::EnableEventSystem() {
    // IsBlocked calls this every free frame, so the check keeps SetEnabled to real changes.
    if (eventSystem && !eventSystem->enabled()) eventSystem->SetEnabled(true);
}

void InputController::DisableEventSystem() {
    if (eventSystem && eventSystem->enabled()) eventSystem->SetEnabled(false);
}

// [SECTION] Frame steps

void InputController::RaycastPointer() {
    if (raycastDone) return;
    raycastDone = true;
    hits.clear();
    engine::Vec3 p = PointerPosition();
    for (const engine::RaycastResult& r : engine::EventSystem::RaycastAll(scene(), {p.x, p.y}))
        hits.push_back(r.gameObject);
    // Without an event system nothing on the canvas takes the pointer, so it is the scene's.
    overUI = eventSystem && !hits.empty();
}

// Dead blockers go first because the loop below dereferences the remaining ones. If that empties
// the list, input is free again.
bool InputController::IsBlocked() {
    // A blocker whose object is gone can never be hit; keeping it would lock input for good.
    std::erase_if(blockers, [](const engine::Ref<engine::RectTransform>& b) { return !b.IsAlive(); });
    if (blockers.empty()) {
        EnableEventSystem();
        return false;
    }
    RaycastPointer();
    // A blocker counts at any depth in the hits, not just on top, but the hit must be its own
    // object: hitting a child graphic alone does not free the input.
    for (const engine::GameObject* hit : hits)
        for (const auto& blocker : blockers)
            if (&blocker->gameObject() == hit) {
                EnableEventSystem();
                return false;
            }
    DisableEventSystem();
    return true;
}

void InputController::ResetInput() { flags = Flags{}; }

void InputController::DetectInput() {
    if (engine::Input::touchCount() > 0) {
        switch (engine::Input::GetTouch(0).phase) {
            case engine::TouchPhase::Began:
                PointerDownStep();
                break;
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Canceled:
                PointerUpStep();
                break;
            case engine::TouchPhase::Moved:
            case engine::TouchPhase::Stationary:
                HeldStep(true);
                break;
        }
        // While a touch exists the mouse is not read, so one frame cannot report both.
        return;
    }
    // The press frame sets no held flag; holding, and with it swiping, starts a frame later.
    if (engine::Input::GetMouseButtonDown(0)) {
        PointerDownStep();
        // A click shorter than a frame: its release must not be lost.
        if (engine::Input::GetMouseButtonUp(0) && !engine::Input::GetMouseButton(0)) PointerUpStep();
    } else if (engine::Input::GetMouseButton(0)) {
        HeldStep(false);
    } else if (engine::Input::GetMouseButtonUp(0)) {
        PointerUpStep();
    }
}

bool InputController::OverUI() {
    RaycastPointer();
    return overUI;
}

void InputController::PointerDownStep() {
    bool ui = OverUI();
    flags.pointerDown = true;
    (ui ? flags.pointerDownOnUI : flags.pointerDownOnScene) = true;
    // A release that happened while input was blocked was never seen; a new
    // press re-arms the swipe all the same.
    isSwipePerformed = false;
}

// UI or scene is judged where the pointer is now, so a press that began on the scene can be
// released on the UI.
void InputController::PointerUpStep() {
    bool ui = OverUI();
    flags.pointerUp = true;
    (ui ? flags.pointerUpOnUI : flags.pointerUpOnScene) = true;
    isSwipePerformed = false;
}

void InputController::HeldStep(bool touch) {
    bool ui = OverUI();
    flags.pointerHeld = true;
    (touch ? flags.touchHeld : flags.mouseHeld) = true;
    if (ui) {
        flags.pointerHeldOnUI = true;
        (touch ? flags.touchHeldOnUI : flags.mouseHeldOnUI) = true;
    } else {
        flags.pointerHeldOnScene = true;
        (touch ? flags.touchHeldOnScene : flags.mouseHeldOnScene) = true;
    }
}

void InputController::GetMouseDelta() {
    engine::Vec3 now = engine::Input::mousePosition();
    // The first frame measures from where the mouse is, not from the origin.
    if (!mouseSeen) {
        lastMousePosition = now;
        mouseSeen = true;
    }
    mouseDeltaPosition = engine::Vec2(now) - engine::Vec2(lastMousePosition);
    lastMousePosition = now;
}

void InputController::DetectSwipe() {
    if (!flags.pointerHeld || isSwipePerformed) return;
    engine::Vec2 d = PointerDeltaPosition();
    // Compares squares, so no root is needed. With a sensitivity of 10, a movement of (6, 8) gives
    // 100 and is not enough, while (8, 8) gives 128 and swipes. Movement does not add up over
    // frames, so a slow drag never counts.
    if (d.x * d.x + d.y * d.y <= swipeSensetivity * swipeSensetivity) return;
    if (flags.pointerHeldOnScene)
        flags.swipeOnScene = true;
    else if (flags.pointerHeldOnUI)
        flags.swipeOnUI = true;
    flags.swipe = true;
    // Stays set until the next press or release step clears it, which limits a press to one swipe.
    isSwipePerformed = true;
}

// Follows the same touch-before-mouse rule without an instance, so callers need not wait for a
// controller to wake.
engine::Vec3 InputController::CurrentPointer() {
    if (Instance) return Instance->PointerPosition();
    if (engine::Input::touchCount() > 0) return {engine::Input::GetTouch(0).position, 0};
    return engine::Input::mousePosition();
}
