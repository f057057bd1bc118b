/*
 * Turns touch and mouse input into pointer events for UI objects. Once per input phase a scene
 * hook runs Process, which keeps one Pointer record per finger, or one for the mouse, and passes
 * each through ProcessPointer: raycast first, then hover, press, drag and release against the
 * topmost hit. Presses and drags remember their objects in the record through Refs, so later
 * frames can finish what an earlier one began. Disabling the component cancels all pointers, but
 * while Process is running that waits until its loop is done. The raycasts can also be queried on
 * their own.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {
// One slot for the whole process, shared by all scenes: the event system enabled last holds it,
// and being disabled does not give it up, only OnDestroy does.
Ref<EventSystem>& Current() {
    static Ref<EventSystem> current;
    return current;
}
}  // namespace

// [SECTION] Lifetime

EventSystem::~EventSystem() {
    // OnDestroy clears hooked_, so this acts only if that has not run. The hook captures `this`
    // and must not outlive the object.
    if (hooked_) scene().RemoveHook(hook_);
}

EventSystem* EventSystem::current() {
    EventSystem* e = Current().Get();
    return e && !e->IsDestroyed() ? e : nullptr;
}

void EventSystem::Awake() {
    // The devices' hook must run before ours in the input phase; creating the
    // service first registers it first.
    scene().Service<InputDevices>();
    hook_ = scene().AddHook(Phase::Input, [this] {
        // The hook stays registered while the component is disabled, so the state is checked on
        // each call.
        if (isActiveAndEnabled() && !IsDestroyed()) Process();
    });
    hooked_ = true;
}

void EventSystem::OnEnable() { Current() = this; }

void EventSystem::OnDisable() {
    // Clearing pointers_ here would leave Process and its callees holding a dangling Pointer
    // reference.
    if (processing_) return;  // Process finishes the pointer in hand, then cancels
    CancelAll();
}

void EventSystem::OnDestroy() {
    if (hooked_) scene().RemoveHook(hook_);
    hooked_ = false;
    if (Current().Get() == this) Current().Reset();
}

// [SECTION] Raycasts

std::vector<RaycastResult> EventSystem::RaycastAll(const Scene& scene, Vec2 point) {
    // Hits are ordered by canvas index rather than sortingOrder: RootCanvases is already sorted,
    // and the index still separates two canvases with equal orders, so their graphics never
    // interleave by depth.
    struct Hit {
        RaycastResult result;
        int canvasIndex;
    };
    std::vector<Hit> hits;
    std::vector<Canvas*> canvases = Canvas::RootCanvases(scene);
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        const Canvas* canvas = canvases[i];
        canvas->ForEachGraphic([&](Graphic& g, const GraphicContext& c) {
            if (!g.raycastTarget || !c.blocksRaycasts) return;
            if (c.clipped && !c.clip.Contains(point)) return;
            // The inverse of the plane part of the matrix: the UI lies in z = 0.
            const Mat4& m = c.layout.toScreen;
            float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
            if (std::abs(det) < 1e-12f) return;  // collapsed to a line
            Vec2 d = point - Vec2(m[3]);
            // With a scale of 2 and an origin at (100, 50), the point (140, 90) gives d = (40, 40)
            // and det = 4, so local is (80 / 4, 80 / 4) = (20, 20).
            Vec2 local((m[1][1] * d.x - m[1][0] * d.y) / det, (m[0][0] * d.y - m[0][1] * d.x) / det);
            if (!g.HitTest(local, c.layout.rect)) return;
            RaycastResult r;
            r.gameObject = &g.gameObject();
            r.graphic = &g;
            r.canvas = canvas;
            r.sortingOrder = canvas->sortingOrder;
            r.depth = c.order;
            r.screenPosition = point;
            hits.push_back({r, static_cast<int>(i)});
        });
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.canvasIndex != b.canvasIndex) return a.canvasIndex > b.canvasIndex;
        return a.result.depth > b.result.depth;
    });
    std::vector<RaycastResult> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(h.result);
    return out;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 point) const { return RaycastAll(scene(), point); }

bool EventSystem::IsPointerOverGameObject() const {
    InputDevices& in = scene().Service<InputDevices>();
    // The first touch takes precedence over the mouse, as in Process.
    Vec2 at = in.touchCount() > 0 ? in.GetTouch(0).position : Vec2(in.mousePosition());
    return !RaycastAll(at).empty();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Uses the position from the pointer's last processing, but raycasts afresh against the
    // present layout.
    for (const Pointer& p : pointers_)
        if (p.id == pointerId && p.seen) return !RaycastAll(p.position).empty();
    // The mouse may be asked about before it has a record; a finger without one counts as over
    // nothing.
    if (pointerId == PointerEventData::kMousePointerId)
        return !RaycastAll(Vec2(scene().Service<InputDevices>().mousePosition())).empty();
    return false;
}

// [SECTION] Frame

EventSystem::Pointer& EventSystem::PointerFor(int id) {
    // Adding a record can reallocate pointers_, so a reference from an earlier call must not be
    // used after this one.
    for (Pointer& p : pointers_)
        if (p.id == id) return p;
    pointers_.push_back({});
    pointers_.back().id = id;
    return pointers_.back();
}

void EventSystem::Process() {
    InputDevices& in = scene().Service<InputDevices>();
    processing_ = true;
    if (in.touchCount() > 0) {
        // Each finger is a pointer; the mouse waits while fingers are down.
        std::vector<int> keep;
        for (const Touch& t : in.touches()) {
            bool ended = t.phase == TouchPhase::Ended;
            bool canceled = t.phase == TouchPhase::Canceled;
            Pointer& p = PointerFor(t.fingerId);
            ProcessPointer(p, t.position, t.phase == TouchPhase::Began, ended, ended);
            if (canceled) Cancel(p);  // the system took the touch: no click
            if (!ended && !canceled) keep.push_back(t.fingerId);
            if (!isActiveAndEnabled()) break;  // a handler switched the UI off
        }
        // The mouse record survives untouched, so a press it holds resumes once the fingers are
        // gone.
        for (Pointer& p : pointers_)
            if (p.id != PointerEventData::kMousePointerId && std::find(keep.begin(), keep.end(), p.id) == keep.end())
                Cancel(p);  // lifted fingers have left already; lost ones leave now
        std::erase_if(pointers_, [&](const Pointer& p) {
            return p.id != PointerEventData::kMousePointerId && std::find(keep.begin(), keep.end(), p.id) == keep.end();
        });
    } else {
        for (Pointer& p : pointers_)
            if (p.id != PointerEventData::kMousePointerId) Cancel(p);
        std::erase_if(pointers_, [](const Pointer& p) { return p.id != PointerEventData::kMousePointerId; });
        ProcessPointer(PointerFor(PointerEventData::kMousePointerId), Vec2(in.mousePosition()),
                       in.GetMouseButtonDown(0), in.GetMouseButtonUp(0), false);
    }
    processing_ = false;
    // Carries out the cancellation that OnDisable put off while processing_ was set.
    if (!isActiveAndEnabled()) CancelAll();
}

void EventSystem::ProcessPointer(Pointer& p, Vec2 position, bool pressed, bool released, bool lifts) {
    // A pointer's first sighting has no previous position, so its delta is zero rather than a jump
    // from the default one.
    p.delta = p.seen ? position - p.position : Vec2(0);
    p.position = position;
    p.seen = true;
    std::vector<RaycastResult> hits = RaycastAll(position);
    p.current = hits.empty() ? RaycastResult{} : hits.front();

    Hover(p, p.current.gameObject);
    // Press comes before Release so that a tap which begins and ends within one frame still yields
    // down, up and click. The hover is dropped last, after Release has used the current hit.
    if (pressed) Press(p);
    if (p.held) Drag(p);
    if (released && p.held) Release(p);
    if (lifts) Hover(p, nullptr);
}

PointerEventData EventSystem::DataOf(const Pointer& p) const {
    PointerEventData d;
    d.pointerId = p.id;
    d.position = p.position;
    d.delta = p.delta;
    d.pressPosition = p.pressPosition;
    d.pointerEnter = p.hovered.empty() ? nullptr : p.hovered.front().Get();
    d.pointerPress = p.press.Get();
    d.rawPointerPress = p.rawPress.Get();
    d.pointerDrag = p.drag.Get();
    d.pointerCurrentRaycast = p.current;
    d.pointerPressRaycast = p.pressRaycast;
    d.dragging = p.dragging;
    d.eligibleForClick = p.eligibleForClick;
    return d;
}

// The chain runs from the hit object up to its root, and only the difference from the old chain
// gets events. Moving from child B to child C of the same parent A exits B and enters C, while A
// hears nothing. Exits go from the deepest object upwards, enters from the root downwards. Passing
// null exits everything.
void EventSystem::Hover(Pointer& p, GameObject* over) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = over ? &over->transform() : nullptr; t; t = t->parent())
        if (!t->gameObject().IsDestroyed()) chain.emplace_back(&t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& list, GameObject* go) {
        return std::any_of(list.begin(), list.end(), [&](const Ref<GameObject>& r) { return r.Get() == go; });
    };
    std::vector<Ref<GameObject>> old = std::move(p.hovered);
    // Stored before any handler runs, so exit events already report the new object as
    // pointerEnter.
    p.hovered = chain;
    for (const Ref<GameObject>& r : old) {
        GameObject* go = r.Get();
        if (!go || contains(chain, go)) continue;
        PointerEventData d = DataOf(p);
        ui::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* go = it->Get();
        if (!go || contains(old, go)) continue;
        PointerEventData d = DataOf(p);
        ui::Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    }
}

void EventSystem::Press(Pointer& p) {
    p.held = true;
    p.eligibleForClick = true;
    p.dragging = false;
    p.pressPosition = p.position;
    p.pressRaycast = p.current;
    GameObject* hit = p.current.gameObject;
    p.rawPress = hit;
    PointerEventData d = DataOf(p);
    GameObject* target =
        ui::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // Without a down handler, the object that would take the click becomes the press target, so
    // Release can still match it.
    if (!target) target = ui::GetEventHandler<IPointerClickHandler>(hit);
    p.press = target;
    p.drag = ui::GetEventHandler<IDragHandler>(hit);
    if (GameObject* drag = p.drag.Get()) {
        // A new snapshot, since `d` was taken before p.press and p.drag were set.
        PointerEventData dd = DataOf(p);
        ui::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(dd); });
    }
}

void EventSystem::Drag(Pointer& p) {
    GameObject* drag = p.drag.Get();
    if (!drag || drag->IsDestroyed()) return;
    // Measured from the press position, not per frame: with a threshold of 10, a total offset of
    // (6, 8) has length 10 and starts the drag.
    if (!p.dragging && glm::length(p.position - p.pressPosition) >= static_cast<float>(pixelDragThreshold)) {
        p.dragging = true;
        PointerEventData d = DataOf(p);
        ui::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        GameObject* press = p.press.Get();
        // When one object is both pressed and dragged it keeps its press, so releasing over it
        // still clicks after the drag.
        if (press != drag) {
            // The press turned into someone else's drag: its object is let go now.
            if (press) {
                PointerEventData u = DataOf(p);
                ui::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(u); });
            }
            p.press.Reset();
            p.eligibleForClick = false;
        }
    }
    // Also runs in the frame that began the drag, so OnBeginDrag is followed at once by OnDrag if
    // the pointer moved.
    if (p.dragging && p.delta != Vec2(0)) {
        PointerEventData d = DataOf(p);
        ui::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
    }
}

void EventSystem::Release(Pointer& p) {
    GameObject* press = p.press.Get();
    PointerEventData d = DataOf(p);
    if (press) ui::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickHandler = ui::GetEventHandler<IPointerClickHandler>(p.current.gameObject);
    // A click needs the release to land on something whose click handler is the pressed object
    // itself; sliding off before letting go gives only the up event.
    if (press && press == clickHandler && p.eligibleForClick)
        ui::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (GameObject* drag = p.drag.Get(); drag && p.dragging)
        ui::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    p.EndPress();
}

// Ends a pointer without a click: hover exits first, then a running drag ends and the pressed
// object gets its up event. Repeating it is harmless, because by then the hover chain is empty and
// `held` is presumably cleared by EndPress.
void EventSystem::Cancel(Pointer& p) {
    Hover(p, nullptr);
    if (!p.held) return;
    PointerEventData d = DataOf(p);
    if (GameObject* drag = p.drag.Get(); drag && p.dragging)
        ui::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    if (GameObject* press = p.press.Get())
        ui::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    p.EndPress();
}

void EventSystem::CancelAll() {
    for (Pointer& p : pointers_) Cancel(p);
    pointers_.clear();
}

}  // namespace engine
