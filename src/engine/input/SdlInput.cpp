/*
 * Turns SDL mouse, touch, key and focus events into InputEvent values and queues them on an
 * InputDevices. HandleSdlEvent picks the conversion by event type: mouse points go through
 * WindowToScreen, key symbols through KeyFromSdl, and finger positions are scaled in place. An
 * event that reaches the end of the switch is injected and takes effect at the next Update; focus
 * loss is the exception and acts at once through Reset. ConfigureSdlInputHints stands apart and
 * has to run before SDL starts.
 */
#include "engine/input/SdlInput.h"

#include <SDL_hints.h>
#include <SDL_mouse.h>
#include <SDL_touch.h>
#include <SDL_video.h>

#include "engine/core/Screen.h"

namespace engine {
namespace {

// Window points to screen pixels (they differ on high-density displays).
Vec2 WindowToScreen(Uint32 windowId, float x, float y) {
    // With an unknown window, or one that reports no size, the scale stays 1 and only y is
    // flipped.
    float sx = 1, sy = 1;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w > 0 && h > 0) {
            // For an 800 by 600 point window on a 1600 by 1200 pixel screen both factors are 2, so
            // point (100, 50) becomes pixel (200, 1100).
            sx = static_cast<float>(Screen::width()) / static_cast<float>(w);
            sy = static_cast<float>(Screen::height()) / static_cast<float>(h);
        }
    }
    return {x * sx, static_cast<float>(Screen::height()) - y * sy};
}

// SDL numbers the middle button before the right one, so a plain subtraction would swap them.
// Extra buttons give -1, which the caller drops.
int MouseButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

void ConfigureSdlInputHints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// The range cases rely on KeyCode listing letters, digits and F1 to F12 in the same unbroken order
// as SDL: SDLK_c is 2 past SDLK_a and so yields KeyCode::C. Reordering that enum breaks them
// silently.
KeyCode KeyFromSdl(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    switch (sym) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        // Keypad Enter shares a code with Return, so the game cannot tell the two apart.
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_BACKQUOTE: return KeyCode::Backquote;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

// True means the event was recognised as input, even when it is dropped without queuing anything.
bool HandleSdlEvent(InputDevices& devices, const SDL_Event& event) {
    InputEvent e;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            e.kind = InputEvent::Kind::MouseMove;
            e.position = WindowToScreen(event.motion.windowID, static_cast<float>(event.motion.x),
                                        static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) return true;
            e.kind = InputEvent::Kind::MouseButton;
            e.button = MouseButtonIndex(event.button.button);
            if (e.button < 0) return true;
            e.down = event.type == SDL_MOUSEBUTTONDOWN;
            // A button event keeps hasPosition at its default of true, so it carries its own
            // position and does not depend on an earlier motion event.
            e.position = WindowToScreen(event.button.windowID, static_cast<float>(event.button.x),
                                        static_cast<float>(event.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
            // Down, motion and up must yield the same id for one finger. Finger 5 on device 2
            // gives 5 ^ (2 << 16) = 131077.
            e.kind = InputEvent::Kind::Touch;
            // Finger ids are only unique per device; fold the device in.
            e.fingerId = static_cast<int>((event.tfinger.fingerId & 0xffff) ^ ((event.tfinger.touchId & 0xff) << 16));
            e.phase = event.type == SDL_FINGERDOWN   ? TouchPhase::Began
                      : event.type == SDL_FINGERUP   ? TouchPhase::Ended
                                                     : TouchPhase::Moved;
            // Finger coordinates are fractions, so window size plays no part: y = 0.25 on a 1200
            // pixel high screen becomes 900.
            e.position = {event.tfinger.x * static_cast<float>(Screen::width()),
                          (1.0f - event.tfinger.y) * static_cast<float>(Screen::height())};
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat sends further key-down events while a key is held; skipping them leaves
            // one down per press.
            if (event.key.repeat) return true;
            e.kind = InputEvent::Kind::Key;
            e.key = KeyFromSdl(event.key.keysym.sym);
            if (e.key == KeyCode::None) return true;
            e.down = event.type == SDL_KEYDOWN;
            break;
        case SDL_WINDOWEVENT:
            // A key or button released while another window has focus may never be reported here,
            // so everything held is let go now.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                devices.Reset();
                return true;
            }
            return false;
        default:
            return false;
    }
    devices.Inject(e);
    return true;
}

}  // namespace engine
