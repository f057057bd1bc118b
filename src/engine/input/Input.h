// Input: the state of the pointing devices and the keyboard for one frame.
//
// `InputDevices` holds the state; the scene owns one as a service, and its
// Phase::Input hook runs the frame update, so every reader in the frame sees
// the same values. Events reach it from the platform (`HandleSdlEvent`, see
// SdlInput.h) or from a script (`Inject...`, for tests, bots and replays);
// both only queue, and the queue is applied in arrival order at the next
// frame's input phase, so scripted and real input run the same code.
//
// Positions are screen pixels with the origin at the bottom-left corner and y
// up, as the camera's screen points are. One-frame flags (button or key down
// and up, touch Began and Ended) hold for exactly the frame in which they were
// applied. A touch that begins and ends between two frames still shows Began
// in one frame and Ended in the next: its later events wait a frame, so no
// phase is lost. `Input` is the static face the game reads, over the devices
// of the current scene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Scene;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};
    Vec2 deltaPosition{0};  // since the previous frame; zero in the Began frame
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete, Backquote, Minus, Equals, Comma, Period, Slash,
    UpArrow, DownArrow, LeftArrow, RightArrow, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

// One input event in the form both feeders use; a replay file stores these.
struct InputEvent {
    enum class Kind { MouseMove, MouseButton, Touch, Key };
    Kind kind = Kind::MouseMove;
    Vec2 position{0};       // MouseMove, MouseButton (optional, see hasPosition), Touch
    bool hasPosition = true;
    int button = 0;         // MouseButton: 0 left, 1 right, 2 middle
    bool down = false;      // MouseButton, Key
    int fingerId = 0;       // Touch: the feeder's id for the finger
    TouchPhase phase = TouchPhase::Began;  // Touch: Began, Moved, Ended or Canceled
    KeyCode key = KeyCode::None;
    // Fed by a script that stores its own cause (the bot's tap on a button is
    // stored as the button's action), so a recorder leaves the event out.
    bool fromAction = false;
};

class InputDevices {
public:
    static constexpr int kMouseButtons = 3;

    // Standalone: the owner calls Update() once per frame.
    InputDevices() = default;
    // As a scene service: updates itself in the scene's Phase::Input.
    explicit InputDevices(Scene& scene);
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // [SECTION] Feeding (queued, applied at the next Update)
    void Inject(const InputEvent& e) { pending_.push_back(e); }
    // Moves the mouse to `position` and sets the left button.
    void InjectMouse(Vec2 position, bool leftButtonDown);
    void InjectMouseButton(int button, bool down);
    void InjectTouch(int fingerId, TouchPhase phase, Vec2 position);
    // Press and release in one frame: down and up are both seen that frame.
    void InjectKey(KeyCode key);
    void InjectKey(KeyCode key, bool down);
    // Drops queued events and releases everything held (focus lost).
    void Reset();

    // [SECTION] Frame
    // Clears the one-frame flags, ages touches (Ended ones leave, the rest
    // become Stationary with zero delta) and applies the queued events.
    void Update();
    // Events applied by the last Update, in order (what a recorder stores).
    const std::vector<InputEvent>& AppliedThisFrame() const { return applied_; }

    // [SECTION] State
    Vec3 mousePosition() const { return {mouse_, 0}; }
    bool GetMouseButton(int button) const { return Valid(button) && held_[Index(button)]; }
    bool GetMouseButtonDown(int button) const { return Valid(button) && down_[Index(button)]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && up_[Index(button)]; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Touches in the order they began; an out-of-range index gives a default touch.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    bool touchSupported() const { return touchSupported_; }
    void SetTouchSupported(bool on) { touchSupported_ = on; }

    bool GetKey(KeyCode key) const { return KeyFlag(keyHeld_, key); }
    bool GetKeyDown(KeyCode key) const { return KeyFlag(keyDown_, key); }
    bool GetKeyUp(KeyCode key) const { return KeyFlag(keyUp_, key); }
    bool anyKeyDown() const;

private:
    static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
    static bool Valid(int button) { return button >= 0 && button < kMouseButtons; }
    static std::size_t Index(int button) { return static_cast<std::size_t>(button); }
    static bool KeyFlag(const std::array<bool, kKeys>& flags, KeyCode key) {
        auto i = static_cast<std::size_t>(key);
        return i < kKeys && flags[i];
    }
    // False when the event must wait for the next frame.
    bool Apply(const InputEvent& e);
    bool ApplyTouch(const InputEvent& e);
    int FreeFingerId() const;

    struct Finger {
        int sourceId;      // the feeder's id
        int fingerId;      // the small id the game sees
        Vec2 framePosition;  // position at the start of this frame, for the delta
        bool endedThisFrame = false;
    };

    Scene* scene_ = nullptr;
    int hook_ = 0;
    std::vector<InputEvent> pending_;
    std::vector<InputEvent> applied_;
    Vec2 mouse_{0};
    std::array<bool, kMouseButtons> held_{}, down_{}, up_{};
    std::array<bool, kKeys> keyHeld_{}, keyDown_{}, keyUp_{};
    std::vector<Touch> touches_;
    std::vector<Finger> fingers_;  // parallel to touches_
    bool touchSupported_ = false;
};

// The game's static face over the current scene's devices.
class Input {
public:
    // The devices read by the statics: the current scene's service, or the
    // one set here (tests and tools without a scene). Null restores the default.
    static InputDevices* devices();
    static void SetDevices(InputDevices* devices);

    static Vec3 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static int touchCount();
    static Touch GetTouch(int index);
    static bool touchSupported();
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
};

}  // namespace engine
