/*
 * Turns a queue of injected mouse, touch and key events into the input state of one frame. The
 * scene's input hook runs Update, which clears the last frame's edges, ages the touches and then
 * applies the queue in order. A touch event may be put back for a later frame, so that a quick tap
 * is still seen step by step. touches_ and fingers_ are parallel, index for index, and must grow
 * and shrink together. The Input statics forward to one InputDevices: the override if set,
 * otherwise the current scene's.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace engine {

// [SECTION] Lifetime

InputDevices::InputDevices(Scene& scene) : scene_(&scene) {
    // The hook captures this, so the destructor has to remove it.
    hook_ = scene.AddHook(Phase::Input, [this] { Update(); });
}

InputDevices::~InputDevices() {
    if (scene_) scene_->RemoveHook(hook_);
}

// [SECTION] Feeding

void InputDevices::InjectMouse(Vec2 position, bool leftButtonDown) {
    // Can be called each frame with the current state: Apply ignores a repeated press or release,
    // so a held button gives a single down edge.
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMove;
    move.position = position;
    Inject(move);
    InputEvent button;
    button.kind = InputEvent::Kind::MouseButton;
    button.position = position;
    button.button = 0;
    button.down = leftButtonDown;
    Inject(button);
}

void InputDevices::InjectMouseButton(int button, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButton;
    // Without a position, Apply leaves the mouse where it is.
    e.hasPosition = false;
    e.button = button;
    e.down = down;
    Inject(e);
}

void InputDevices::InjectTouch(int fingerId, TouchPhase phase, Vec2 position) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.fingerId = fingerId;
    e.phase = phase;
    e.position = position;
    Inject(e);
}

void InputDevices::InjectKey(KeyCode key, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.down = down;
    Inject(e);
}

void InputDevices::InjectKey(KeyCode key) {
    // Both events can apply in one Update, which then leaves keyDown_ and keyUp_ set and keyHeld_
    // false.
    InjectKey(key, true);
    InjectKey(key, false);
}

void InputDevices::Reset() {
    // Has to come first, or it would wipe the releases queued below. What is held stays held until
    // the next Update, which applies them as ordinary up edges and cancels.
    pending_.clear();
    for (int b = 0; b < kMouseButtons; ++b)
        if (held_[Index(b)]) InjectMouseButton(b, false);
    for (std::size_t k = 0; k < kKeys; ++k)
        if (keyHeld_[k]) InjectKey(static_cast<KeyCode>(k), false);
    // Cancels go out under sourceId, the id ApplyTouch searches by, and not under the fingerId
    // that callers see.
    for (std::size_t i = 0; i < touches_.size(); ++i)
        if (touches_[i].phase != TouchPhase::Ended && touches_[i].phase != TouchPhase::Canceled)
            InjectTouch(fingers_[i].sourceId, TouchPhase::Canceled, touches_[i].position);
}

// [SECTION] Frame

void InputDevices::Update() {
    down_.fill(false);
    up_.fill(false);
    keyDown_.fill(false);
    keyUp_.fill(false);
    applied_.clear();

    // Finished touches stay visible for one frame and go here. Walking backwards keeps an erase
    // from shifting entries not yet visited.
    for (std::size_t i = touches_.size(); i-- > 0;) {
        if (touches_[i].phase == TouchPhase::Ended || touches_[i].phase == TouchPhase::Canceled) {
            touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
            fingers_.erase(fingers_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        touches_[i].phase = TouchPhase::Stationary;
        touches_[i].deltaPosition = Vec2(0);
        // The base for this frame's delta, which covers all moves together: from x = 10, moves to
        // 12 and then 15 give 5, not 3.
        fingers_[i].framePosition = touches_[i].position;
        fingers_[i].endedThisFrame = false;
    }

    // Once one event of a finger waits, the rest of that finger's events wait
    // behind it, so each finger's events still apply in order.
    std::vector<InputEvent> queue;
    // Swapped out so that events put back during the loop land in an empty pending_, ahead of
    // whatever is injected later.
    queue.swap(pending_);
    std::vector<int> waiting;
    for (const InputEvent& e : queue) {
        bool isTouch = e.kind == InputEvent::Kind::Touch;
        if (isTouch && std::find(waiting.begin(), waiting.end(), e.fingerId) != waiting.end()) {
            pending_.push_back(e);
            continue;
        }
        if (Apply(e)) {
            applied_.push_back(e);
        } else {
            pending_.push_back(e);
            if (isTouch) waiting.push_back(e.fingerId);
        }
    }
}

bool InputDevices::Apply(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::MouseMove:
            mouse_ = e.position;
            return true;
        case InputEvent::Kind::MouseButton: {
            if (e.hasPosition) mouse_ = e.position;
            // Unknown buttons and keys count as handled; returning false would keep them in the
            // queue for good.
            if (!Valid(e.button)) return true;
            std::size_t b = Index(e.button);
            // Edges are set on a change of state only. A press and release in one frame leave both
            // down_ and up_ set.
            if (e.down && !held_[b]) {
                held_[b] = true;
                down_[b] = true;
            } else if (!e.down && held_[b]) {
                held_[b] = false;
                up_[b] = true;
            }
            return true;
        }
        case InputEvent::Kind::Key: {
            auto k = static_cast<std::size_t>(e.key);
            if (k >= kKeys || e.key == KeyCode::None) return true;
            if (e.down && !keyHeld_[k]) {
                keyHeld_[k] = true;
                keyDown_[k] = true;
            } else if (!e.down && keyHeld_[k]) {
                keyHeld_[k] = false;
                keyUp_[k] = true;
            }
            return true;
        }
        case InputEvent::Kind::Touch:
            return ApplyTouch(e);
    }
    return true;
}

// The smallest id not in use: with 0 and 2 still down, the next finger gets 1.
int InputDevices::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.fingerId == id; });
        if (!used) return id;
    }
}

// Returns false if the event has to wait for a later frame. The finger is found by the id of its
// source.
bool InputDevices::ApplyTouch(const InputEvent& e) {
    touchSupported_ = true;
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.sourceId == e.fingerId; });
    if (it != fingers_.end() && it->endedThisFrame) return false;  // a new press of a finger that just lifted
    Touch* touch = it == fingers_.end() ? nullptr : &touches_[static_cast<std::size_t>(it - fingers_.begin())];

    switch (e.phase) {
        case TouchPhase::Began:
            if (touch) break;  // a repeated begin of a live finger is a move
            fingers_.push_back({e.fingerId, FreeFingerId(), e.position});
            touches_.push_back({fingers_.back().fingerId, e.position, Vec2(0), TouchPhase::Began});
            return true;
        case TouchPhase::Stationary:
            return true;
        case TouchPhase::Moved:
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            break;
    }
    if (!touch) return true;  // no such finger: nothing to move or end

    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
        // A tap with both events in one queue takes two frames: the first shows Began while the
        // end waits, the next ages the touch to Stationary and then applies the end.
        if (touch->phase == TouchPhase::Began) return false;  // let Began be seen first
        it->endedThisFrame = true;
        touch->phase = e.phase;
    } else if (touch->phase != TouchPhase::Began) {
        touch->phase = TouchPhase::Moved;
    }
    touch->position = e.position;
    // A touch that moves in its first frame stays Began with a zero delta; just its position
    // follows.
    if (touch->phase != TouchPhase::Began) touch->deltaPosition = e.position - it->framePosition;
    return true;
}

// An index is good for one frame, since erasing shifts later touches down; fingerId is what stays
// with a finger.
Touch InputDevices::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) return {};
    return touches_[static_cast<std::size_t>(index)];
}

// Looks at the down edges of keys and mouse buttons; touches do not count.
bool InputDevices::anyKeyDown() const {
    return std::any_of(keyDown_.begin(), keyDown_.end(), [](bool b) { return b; }) ||
           std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

// [SECTION] Input statics

namespace {
// Not owned: whoever sets it must clear it with SetDevices(nullptr) before the devices are
// destroyed.
InputDevices* gOverride = nullptr;
}

// Null if there is neither an override nor a current scene; the statics below then answer with
// zero, false or an empty touch.
InputDevices* Input::devices() {
    if (gOverride) return gOverride;
    Scene* scene = Scene::Current();
    return scene ? &scene->Service<InputDevices>() : nullptr;
}

void Input::SetDevices(InputDevices* d) { gOverride = d; }

Vec3 Input::mousePosition() {
    auto* d = devices();
    return d ? d->mousePosition() : Vec3(0);
}
bool Input::GetMouseButton(int b) {
    auto* d = devices();
    return d && d->GetMouseButton(b);
}
bool Input::GetMouseButtonDown(int b) {
    auto* d = devices();
    return d && d->GetMouseButtonDown(b);
}
bool Input::GetMouseButtonUp(int b) {
    auto* d = devices();
    return d && d->GetMouseButtonUp(b);
}
int Input::touchCount() {
    auto* d = devices();
    return d ? d->touchCount() : 0;
}
Touch Input::GetTouch(int i) {
    auto* d = devices();
    return d ? d->GetTouch(i) : Touch{};
}
bool Input::touchSupported() {
    auto* d = devices();
    return d && d->touchSupported();
}
bool Input::GetKey(KeyCode k) {
    auto* d = devices();
    return d && d->GetKey(k);
}
bool Input::GetKeyDown(KeyCode k) {
    auto* d = devices();
    return d && d->GetKeyDown(k);
}
bool Input::GetKeyUp(KeyCode k) {
    auto* d = devices();
    return d && d->GetKeyUp(k);
}
bool Input::anyKeyDown() {
    auto* d = devices();
    return d && d->anyKeyDown();
}

}  // namespace engine
