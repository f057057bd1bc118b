// EventSystem: routes the pointers to the UI.
//
// Each frame, in the scene's input phase (after the devices have updated), it
// raycasts every pointer (each touch, or the mouse's left button when no
// finger is down) against the root canvases and delivers pointer events to
// the object hit or its nearest ancestor that handles them:
//   - enter / exit as the pointer comes over or leaves an object (and its
//     ancestors); a lifted finger leaves everything;
//   - down to the nearest down handler; the object that took it gets the up
//     (and a click when released over the same click handler without a drag);
//   - begin drag once the pointer has moved `pixelDragThreshold` pixels from
//     the press, then drag on every move and end drag on release, all to the
//     nearest drag handler found at the press. When the drag handler is not
//     the pressed object, the pressed object gets its up when the drag begins.
// A canceled touch (the system took it) ends like a switch-off, without a click.
// A control inside a scroll view that wants presses and lets the view scroll
// implements the drag handlers itself and forwards them to the ScrollRect
// (whose handlers are public for that).
//
// Switching it off (disabling the component) ends what is in progress as if
// the pointer had left: exit, end drag, then up; so a button held while the
// UI is switched off never counts as clicked. Raycasts work whether it is on or
// off. Handlers only run on active and enabled components.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Canvas;
class Graphic;
class Scene;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    const Canvas* canvas = nullptr;
    int sortingOrder = 0;
    int depth = 0;            // draw order within the canvas
    Vec2 screenPosition{0};
    bool isValid() const { return gameObject != nullptr; }
};

struct PointerEventData {
    static constexpr int kMousePointerId = -1;

    int pointerId = kMousePointerId;  // the touch's fingerId, or kMousePointerId
    Vec2 position{0};                 // screen pixels, bottom-left origin
    Vec2 delta{0};                    // since the previous frame
    Vec2 pressPosition{0};
    GameObject* pointerEnter = nullptr;     // the object the pointer is over
    GameObject* pointerPress = nullptr;     // the object that took the press
    GameObject* rawPointerPress = nullptr;  // the object hit at the press
    GameObject* pointerDrag = nullptr;      // the object receiving the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool dragging = false;
    bool eligibleForClick = false;
};

// [SECTION] Handlers: a component implements the ones it wants.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
// At the press, to the drag handler found there (a scroll view stops gliding).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

// [SECTION] Delivery helpers
namespace ui {
// Calls `fn` on every active, enabled component of `object` that implements H;
// false if there was none.
template <class H, class F>
bool Execute(GameObject* object, F&& fn);
// The object itself or its nearest ancestor with an active H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* object);
// Execute on GetEventHandler<H>(object); returns the object that handled it.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* object, F&& fn);
}  // namespace ui

class EventSystem : public Component {
    ENGINE_COMPONENT(EventSystem)
public:
    int pixelDragThreshold = 10;

    template <class V>
    void Reflect(V& v) {
        v("pixelDragThreshold", pixelDragThreshold);
    }

    EventSystem() = default;
    EventSystem(const EventSystem& other) : Component(other), pixelDragThreshold(other.pixelDragThreshold) {}
    ~EventSystem() override;

    // The event system most recently enabled in any live scene (it stays the
    // current one while switched off), or null.
    static EventSystem* current();

    // Every graphic under a screen point, top-most first: higher canvases
    // first, then later drawn before earlier.
    static std::vector<RaycastResult> RaycastAll(const Scene& scene, Vec2 screenPoint);
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;

    // Whether the default pointer (the first touch, else the mouse) is over a
    // UI graphic now; or the pointer with that id.
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int pointerId) const;

    // One frame of pointer processing; the input-phase hook calls it.
    void Process();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Pointer {
        int id = PointerEventData::kMousePointerId;
        bool seen = false;       // has a position from an earlier frame
        bool held = false;
        Vec2 position{0};
        Vec2 delta{0};
        Vec2 pressPosition{0};
        Ref<GameObject> press, rawPress, drag;
        std::vector<Ref<GameObject>> hovered;  // the object under the pointer and its ancestors
        RaycastResult current, pressRaycast;
        bool dragging = false;
        bool eligibleForClick = false;

        // After its up (released or cancelled): nothing held, dragged or clickable.
        void EndPress() {
            held = false;
            dragging = false;
            eligibleForClick = false;
            press.Reset();
            rawPress.Reset();
            drag.Reset();
        }
    };

    Pointer& PointerFor(int id);
    void ProcessPointer(Pointer& p, Vec2 position, bool pressed, bool released, bool lifts);
    void Hover(Pointer& p, GameObject* over);
    void Press(Pointer& p);
    void Drag(Pointer& p);
    void Release(Pointer& p);
    void Cancel(Pointer& p);
    // Every pointer leaves as if cancelled, and none is kept.
    void CancelAll();
    PointerEventData DataOf(const Pointer& p) const;

    std::vector<Pointer> pointers_;
    int hook_ = 0;
    bool hooked_ = false;
    bool processing_ = false;
};

// [SECTION] Template definitions
namespace ui {
template <class H, class F>
bool Execute(GameObject* object, F&& fn) {
    if (!object || object->IsDestroyed()) return false;
    std::vector<Component*> targets;
    for (auto& c : object->components())
        if (dynamic_cast<H*>(c.get())) targets.push_back(c.get());
    bool any = false;
    for (Component* c : targets) {
        if (!c->isActiveAndEnabled() || c->IsDestroyed()) continue;
        fn(*dynamic_cast<H*>(c));
        any = true;
    }
    return any;
}

template <class H>
GameObject* GetEventHandler(GameObject* object) {
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        GameObject& go = t->gameObject();
        if (go.IsDestroyed()) continue;
        for (auto& c : go.components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled() && !c->IsDestroyed()) return &go;
    }
    return nullptr;
}

template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* object, F&& fn) {
    GameObject* target = GetEventHandler<H>(object);
    if (target) Execute<H>(target, fn);
    return target;
}
}  // namespace ui

}  // namespace engine
