// InputController: the scene singleton that turns the engine's touch and mouse
// state into one set of pointer flags per frame (pressed, released, held,
// swiped), each also split by whether the pointer is over a UI graphic or over
// the game scene, plus the pointer's screen position and movement.
//
// The first touch stands for the pointer whenever a touch exists; otherwise the
// mouse's left button does. A press shows its down flags for one frame, then
// the held flags every frame while it lasts, then its up flags for one frame.
// A cancelled touch (the system took the finger) ends the press like a
// release, so a drag that is interrupted still finishes. At most one swipe is
// recognised per press: the first held frame that moves more than
// `swipeSensetivity` pixels.
//
// Blockers confine input: while the list is non-empty, input counts only when
// the UI raycast under the pointer hits one of the blockers' own objects, and
// the UI event system is switched off while it does not. A blocked frame keeps
// the held flags of the last free frame and reads the one-frame flags (down,
// up, swipe) as false, so nothing fires twice from a frozen frame.
// A blocker whose object is gone is dropped from the list, so it cannot lock
// input for good; a press re-arms the swipe even if the release before it
// happened while blocked.
//
// It updates in Update; readers that update earlier see the flags one frame
// late, never twice and never lost.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class Camera;
}

class InputController : public engine::Component {
    ENGINE_COMPONENT(InputController)

public:
    static InputController* Instance;

    // The UI event system switched on and off here; when the scene names none,
    // the current one at creation.
    engine::Ref<engine::EventSystem> eventSystem;
    std::vector<engine::Ref<engine::RectTransform>> blockers;
    // Pixels a held pointer must move in one frame for a swipe.
    float swipeSensetivity = 10;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("eventSystem", eventSystem);
        v("blockers", blockers);
        v("swipeSensetivity", swipeSensetivity);
    }

    // [SECTION] Flags of this frame
    bool GetPointerDown() const { return flags.pointerDown; }
    bool GetPointerDownOnScene() const { return flags.pointerDownOnScene; }
    bool GetPointerDownOnUI() const { return flags.pointerDownOnUI; }
    bool GetPointerUp() const { return flags.pointerUp; }
    bool GetPointerUpOnScene() const { return flags.pointerUpOnScene; }
    bool GetPointerUpOnUI() const { return flags.pointerUpOnUI; }
    bool GetPointerHeld() const { return flags.pointerHeld; }
    bool GetPointerHeldOnScene() const { return flags.pointerHeldOnScene; }
    bool GetPointerHeldOnUI() const { return flags.pointerHeldOnUI; }
    bool GetTouchHeld() const { return flags.touchHeld; }
    bool GetTouchHeldOnScene() const { return flags.touchHeldOnScene; }
    bool GetTouchHeldOnUI() const { return flags.touchHeldOnUI; }
    bool GetMouseHeld() const { return flags.mouseHeld; }
    bool GetMouseHeldOnScene() const { return flags.mouseHeldOnScene; }
    bool GetMouseHeldOnUI() const { return flags.mouseHeldOnUI; }
    bool GetSwipe() const { return flags.swipe; }
    bool GetSwipeOnScene() const { return flags.swipeOnScene; }
    bool GetSwipeOnUI() const { return flags.swipeOnUI; }

    // [SECTION] Pointer
    // Screen pixels, bottom-left origin; the first touch (z = 0), else the mouse.
    engine::Vec3 PointerPosition() const;
    // The player's pointer: the live controller's, else the first touch or the mouse.
    static engine::Vec3 CurrentPointer();
    // The position over the screen size; 0 on an axis of size 0.
    engine::Vec2 PointerNormalizedPosition() const;
    // The first touch's movement this frame, else the mouse's.
    engine::Vec2 PointerDeltaPosition() const;
    // x over the screen width; y over the height, times the whole number of
    // widths in the height (0 on a landscape screen or a screen of size 0).
    engine::Vec2 PointerNoralizedDeltaPosition() const;
    // The world point `camera` sees at the screen point at depth `zDistance`,
    // in the local space of the camera's transform.
    static engine::Vec3 ScreenToLocalCameraPosition(engine::Vec3 screenPoint, float zDistance,
                                                    const engine::Camera& camera);

    // [SECTION] Blockers
    const std::vector<engine::Ref<engine::RectTransform>>& Blockers() const { return blockers; }
    // A null rectangle is refused with a warning and changes nothing.
    void AddBlocker(engine::RectTransform* blocker);
    // Empties the list, then adds `blocker` (a null one leaves the list empty).
    void SetBlocker(engine::RectTransform* blocker);
    void RemoveAllBlockers();

    void EnableEventSystem();
    void DisableEventSystem();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Flags {
        bool pointerDown = false, pointerDownOnScene = false, pointerDownOnUI = false;
        bool pointerUp = false, pointerUpOnScene = false, pointerUpOnUI = false;
        bool pointerHeld = false, pointerHeldOnScene = false, pointerHeldOnUI = false;
        bool touchHeld = false, touchHeldOnScene = false, touchHeldOnUI = false;
        bool mouseHeld = false, mouseHeldOnScene = false, mouseHeldOnUI = false;
        bool swipe = false, swipeOnScene = false, swipeOnUI = false;
    };

    engine::Routine EnableEventSystemSoon();
    // Reads the UI under the pointer, at most once a frame and only when a
    // press or a blocker needs it, so idle frames cost no raycast.
    void RaycastPointer();
    bool OverUI();
    bool IsBlocked();
    void DetectInput();
    void DetectSwipe();
    void GetMouseDelta();
    void ResetInput();
    void PointerDownStep();
    void PointerUpStep();
    void HeldStep(bool touch);

    Flags flags;
    engine::Vec3 lastMousePosition{0};
    engine::Vec2 mouseDeltaPosition{0};
    bool isSwipePerformed = false;
    bool mouseSeen = false;  // lastMousePosition holds a real position
    bool raycastDone = false;  // hits and overUI are this frame's
    bool overUI = false;       // the UI raycast under the pointer hit something
    std::vector<const engine::GameObject*> hits;  // this frame's UI raycast, top-most first
};
