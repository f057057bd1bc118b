/*
 * Feeds scripted mouse, touch and key events to InputDevices and checks what can be read in each
 * frame. Injected events wait in a queue until the next update, which comes either from
 * Scene::Step or from a direct call to Update, and then set the state and the one-frame edges.
 * Some scripts are tables of frames: feed, advance, compare. The last tests start one stage
 * earlier and pass SDL events through HandleSdlEvent, which turns them into the same injected
 * events.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

namespace engine {
namespace {

// One frame of a script: what is fed before it, and what must be read in it.
struct MouseFrame {
    // Runs before the frame is stepped; an empty function stands for a frame without new events.
    std::function<void(InputDevices&)> feed;
    bool down, held, up;
    Vec2 position;
};

// Events go in through the scene's InputDevices and are read back through the static Input
// functions, so the link between the two is tested as well.
TEST(Input, MouseFlagsHoldForExactlyOneFrameOverAScriptedSequence) {
    Scene scene;
    InputDevices& in = scene.Service<InputDevices>();
    // Down and up last one frame while held stays on in between. With no new event the position
    // keeps its last value.
    std::vector<MouseFrame> frames = {
        {[](InputDevices& d) { d.InjectMouse({10, 20}, false); }, false, false, false, {10, 20}},
        {[](InputDevices& d) { d.InjectMouse({10, 20}, true); }, true, true, false, {10, 20}},
        {[](InputDevices&) {}, false, true, false, {10, 20}},
        {[](InputDevices& d) { d.InjectMouse({30, 40}, true); }, false, true, false, {30, 40}},
        {[](InputDevices& d) { d.InjectMouse({30, 40}, false); }, false, false, true, {30, 40}},
        {[](InputDevices&) {}, false, false, false, {30, 40}},
        // A click between two frames shows both its edges in one frame.
        {[](InputDevices& d) { d.InjectMouse({5, 5}, true); d.InjectMouse({6, 6}, false); }, true, false, true, {6, 6}},
        {[](InputDevices&) {}, false, false, false, {6, 6}},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].feed(in);
        // The step runs the input phase, which applies the events just fed.
        scene.Step(1.0f / 60);
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Input::GetMouseButtonDown(0), frames[i].down);
        EXPECT_EQ(Input::GetMouseButton(0), frames[i].held);
        EXPECT_EQ(Input::GetMouseButtonUp(0), frames[i].up);
        EXPECT_EQ(Vec2(Input::mousePosition()), frames[i].position);
        // Button 1 is not touched by the script, so a press of button 0 must not leak into it.
        EXPECT_FALSE(Input::GetMouseButtonDown(1));
    }
}

TEST(Input, EventsFedDuringAFrameApplyAtTheNextFramesInputPhase) {
    Scene scene;
    InputDevices& in = scene.Service<InputDevices>();
    scene.Step(0.02f);
    in.InjectMouse({1, 1}, true);
    EXPECT_FALSE(in.GetMouseButton(0));  // not before the frame runs
    scene.Step(0.02f);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
}

struct TouchExpect {
    int fingerId;
    TouchPhase phase;
    Vec2 position;
    Vec2 delta;
};
// The expected touches are in list order, which is the order in which the fingers came down and
// not the order of their ids.
struct TouchFrame {
    std::function<void(InputDevices&)> feed;
    std::vector<TouchExpect> touches;
};

TEST(Input, TouchPhasesAndDeltasFollowTheFingers) {
    // No scene is needed here: Update is called directly in place of a frame.
    InputDevices in;
    using P = TouchPhase;
    // Device ids such as 70 and 71 become small ids counted from 0. In the third frame finger 0
    // goes from (100, 100) to (115, 90), so its delta is (15, -10); lifting at (120, 90) still
    // reports the last step, (5, 0).
    std::vector<TouchFrame> frames = {
        {[](InputDevices& d) { d.InjectTouch(70, P::Began, {100, 100}); }, {{0, P::Began, {100, 100}, {0, 0}}}},
        {[](InputDevices&) {}, {{0, P::Stationary, {100, 100}, {0, 0}}}},
        // Two moves in one frame: the delta is from where the frame began.
        {[](InputDevices& d) {
             d.InjectTouch(70, P::Moved, {110, 100});
             d.InjectTouch(70, P::Moved, {115, 90});
             d.InjectTouch(71, P::Began, {300, 300});
         },
         {{0, P::Moved, {115, 90}, {15, -10}}, {1, P::Began, {300, 300}, {0, 0}}}},
        {[](InputDevices& d) { d.InjectTouch(70, P::Ended, {120, 90}); },
         {{0, P::Ended, {120, 90}, {5, 0}}, {1, P::Stationary, {300, 300}, {0, 0}}}},
        // The lifted finger is gone; a new one takes the lowest free id.
        {[](InputDevices& d) { d.InjectTouch(72, P::Began, {5, 5}); },
         {{1, P::Stationary, {300, 300}, {0, 0}}, {0, P::Began, {5, 5}, {0, 0}}}},
        {[](InputDevices& d) {
             d.InjectTouch(71, P::Canceled, {300, 300});
             d.InjectTouch(72, P::Moved, {5, 5});  // moving to where it is still counts as a move
         },
         {{1, P::Canceled, {300, 300}, {0, 0}}, {0, P::Moved, {5, 5}, {0, 0}}}},
        {[](InputDevices& d) { d.InjectTouch(99, P::Moved, {1, 1}); },  // unknown finger: ignored
         {{0, P::Stationary, {5, 5}, {0, 0}}}},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].feed(in);
        in.Update();
        SCOPED_TRACE("frame " + std::to_string(i));
        // Stops the test on a wrong count, since the loop below indexes the touches by position.
        ASSERT_EQ(in.touchCount(), static_cast<int>(frames[i].touches.size()));
        for (std::size_t t = 0; t < frames[i].touches.size(); ++t) {
            Touch got = in.GetTouch(static_cast<int>(t));
            EXPECT_EQ(got.fingerId, frames[i].touches[t].fingerId);
            EXPECT_EQ(got.phase, frames[i].touches[t].phase);
            EXPECT_EQ(got.position, frames[i].touches[t].position);
            EXPECT_EQ(got.deltaPosition, frames[i].touches[t].delta);
        }
    }
    EXPECT_TRUE(in.touchSupported());
    EXPECT_EQ(in.GetTouch(5).fingerId, 0);  // out of range: a default touch, no crash
}

TEST(Input, ATapBetweenTwoFramesShowsBeganThenEndedWithoutLosingEither) {
    InputDevices in;
    // The move joins the Began frame: the position becomes (12, 10) but the phase stays Began. The
    // Ended must wait for the next frame, or the Began would be overwritten before anyone read it,
    // and the second Began waits behind it in turn.
    in.InjectTouch(1, TouchPhase::Began, {10, 10});
    in.InjectTouch(1, TouchPhase::Moved, {12, 10});
    in.InjectTouch(1, TouchPhase::Ended, {14, 10});
    in.InjectTouch(1, TouchPhase::Began, {50, 50});  // the same finger again
    std::vector<std::pair<TouchPhase, Vec2>> seen;
    std::vector<std::size_t> applied;  // what a recorder would store per frame
    for (int frame = 0; frame < 4; ++frame) {
        in.Update();
        // A frame with no touch or with two adds nothing, which makes the list too short and fails
        // the comparison below.
        if (in.touchCount() == 1) seen.push_back({in.GetTouch(0).phase, in.GetTouch(0).position});
        applied.push_back(in.AppliedThisFrame().size());
    }
    // Two events are applied in the first frame (Began and Moved), one each in the next two, and
    // none in the last, when the queue is empty.
    EXPECT_EQ(applied, (std::vector<std::size_t>{2, 1, 1, 0}));
    std::vector<std::pair<TouchPhase, Vec2>> expected = {{TouchPhase::Began, {12, 10}},
                                                         {TouchPhase::Ended, {14, 10}},
                                                         {TouchPhase::Began, {50, 50}},
                                                         {TouchPhase::Stationary, {50, 50}}};
    EXPECT_EQ(seen, expected);
}

TEST(Input, KeysAreDownInTheFrameTheyArePressedOnly) {
    InputDevices in;
    in.InjectKey(KeyCode::Delete, true);
    in.Update();
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Delete));
    EXPECT_TRUE(in.GetKey(KeyCode::Delete));
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
    in.InjectKey(KeyCode::Delete, true);  // a second press while held is no new press
    in.Update();
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Delete));
    EXPECT_TRUE(in.GetKey(KeyCode::Delete));
    in.InjectKey(KeyCode::Delete, false);
    // Without a state argument this is a tap: the key reads as down in the next frame and is no
    // longer held in the one after, with no release injected.
    in.InjectKey(KeyCode::Backquote);
    in.Update();
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Delete));
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Backquote));
    EXPECT_TRUE(in.anyKeyDown());
    in.Update();
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Backquote));
    EXPECT_FALSE(in.GetKey(KeyCode::Backquote));
    EXPECT_FALSE(in.anyKeyDown());
    // Count is the number of keys and so one past the last valid index.
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Count));  // out of range reads as not pressed
}

TEST(Input, ResetReleasesWhatIsHeld) {
    InputDevices in;
    in.InjectMouse({0, 0}, true);
    in.InjectKey(KeyCode::Space, true);
    in.InjectTouch(3, TouchPhase::Began, {1, 1});
    in.Update();
    // The releases show up in the next update as ordinary up edges, so code waiting for a release
    // still gets one. The touch stays listed for that frame as Canceled.
    in.Reset();
    in.Update();
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Canceled);
}

// [SECTION] SDL translation

TEST(SdlInput, MouseAndTouchCoordinatesBecomeBottomLeftScreenPixels) {
    // The size is needed before any event is translated, because both conversions below depend on
    // it.
    Screen::SetSize(540, 960);
    InputDevices in;
    // The zeroed event leaves the device id at 0, which does not mark it as a mouse event made
    // from a touch.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 10;
    EXPECT_TRUE(HandleSdlEvent(in, e));
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 1;
    f.tfinger.fingerId = 5;
    // SDL gives finger positions as fractions of the window, measured from the top left.
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    EXPECT_TRUE(HandleSdlEvent(in, f));
    in.Update();
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    // SDL counts y from the top, so 10 becomes 960 - 10 = 950.
    EXPECT_EQ(Vec2(in.mousePosition()), Vec2(100, 950));
    ASSERT_EQ(in.touchCount(), 1);
    // x is 0.5 * 540 = 270 and y is (1 - 0.25) * 960 = 720.
    EXPECT_EQ(in.GetTouch(0).position, Vec2(270, 720));
}

// SDL can mimic a mouse from touches and touches from a mouse. Taking those copies as well would
// count one press twice.
TEST(SdlInput, SyntheticEventsAndKeyRepeatsAreDropped) {
    InputDevices in;
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.which = SDL_TOUCH_MOUSEID;
    mouse.button.button = SDL_BUTTON_LEFT;
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    touch.tfinger.touchId = SDL_MOUSE_TOUCHID;
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.sym = SDLK_ESCAPE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // True means the event is of a kind handled here, even when it is dropped; false, as for the
    // quit event, leaves it to the caller.
    for (const SDL_Event& e : {mouse, touch, repeat}) EXPECT_TRUE(HandleSdlEvent(in, e));
    EXPECT_FALSE(HandleSdlEvent(in, quit));
    in.Update();
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
}

TEST(SdlInput, KeySymbolsMapToKeyCodes) {
    struct Case {
        SDL_Keycode sym;
        KeyCode key;
    };
    // Tests both ends of the letter, digit and function key ranges, where an offset error would
    // show. Caps Lock has no key code here and gives None.
    std::vector<Case> cases = {{SDLK_a, KeyCode::A},           {SDLK_z, KeyCode::Z},
                               {SDLK_0, KeyCode::Alpha0},      {SDLK_9, KeyCode::Alpha9},
                               {SDLK_F1, KeyCode::F1},         {SDLK_F12, KeyCode::F12},
                               {SDLK_DELETE, KeyCode::Delete}, {SDLK_BACKQUOTE, KeyCode::Backquote},
                               {SDLK_UP, KeyCode::UpArrow},    {SDLK_CAPSLOCK, KeyCode::None}};
    for (const Case& c : cases) EXPECT_EQ(KeyFromSdl(c.sym), c.key) << c.sym;
}

}  // namespace
}  // namespace engine
