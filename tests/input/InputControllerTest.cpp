/*
 * Feeds scripted mouse and touch events to an InputController, steps the scene one frame at a time
 * and compares the flags it reports. SetFlags turns those flags into one string, so a step names
 * everything that should be on and implies that the rest is off. A flag's Scene or UI variant
 * depends on what lies under the pointer in that frame. Blockers confine input to chosen
 * rectangles, and while the pointer is outside them the UI event system is expected to be off as
 * well.
 */
#include "input/InputController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlsFixture.h"

using engine::TouchPhase;
using engine::Vec2;

namespace {

// The flags that are set, by short names, in declaration order.
std::string SetFlags(const InputController& c) {
    // The strings are compared whole, so the order and spelling here are part of every expectation
    // in the tests. Moving a row breaks them even when the controller behaves the same.
    const std::pair<const char*, bool> all[] = {
        {"Down", c.GetPointerDown()},       {"DownScene", c.GetPointerDownOnScene()},
        {"DownUI", c.GetPointerDownOnUI()}, {"Up", c.GetPointerUp()},
        {"UpScene", c.GetPointerUpOnScene()}, {"UpUI", c.GetPointerUpOnUI()},
        {"Held", c.GetPointerHeld()},       {"HeldScene", c.GetPointerHeldOnScene()},
        {"HeldUI", c.GetPointerHeldOnUI()}, {"Touch", c.GetTouchHeld()},
        {"TouchScene", c.GetTouchHeldOnScene()}, {"TouchUI", c.GetTouchHeldOnUI()},
        {"Mouse", c.GetMouseHeld()},        {"MouseScene", c.GetMouseHeldOnScene()},
        {"MouseUI", c.GetMouseHeldOnUI()},  {"Swipe", c.GetSwipe()},
        {"SwipeScene", c.GetSwipeOnScene()}, {"SwipeUI", c.GetSwipeOnUI()},
    };
    std::string out;
    for (auto& [name, on] : all)
        if (on) out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}

class InputControllerTest : public ControlsFixture {
protected:
    // A panel that can confine input, above the button.
    InputControllerTest() { panel = &Box("Panel", {0, 600}, {400, 200}).gameObject(); }
    engine::RectTransform& PanelRect() { return *panel->GetComponent<engine::RectTransform>(); }
    // Kept as the object and not the rectangle, so that a test can destroy it while it serves as a
    // blocker.
    engine::GameObject* panel = nullptr;
};

// The panel's centre: 600 canvas units up are 300 pixels, so y is 480 + 300 = 780. The panel is
// 200 pixels wide, so a point 20 pixels to the side is still on it.
constexpr Vec2 kOnPanel{270, 780};
constexpr Vec2 kUI{270, 480};     // the button
// Over neither the button nor the panel, so a press here counts as one on the scene.
constexpr Vec2 kScene{60, 60};

// One scripted frame: what the feeder does before it, and what the flags say
// after it.
struct Step {
    // Queues events without stepping; the test runs the frame afterwards, so several events fed by
    // one step arrive in the same frame.
    std::function<void(engine::InputDevices&)> feed;
    std::string flags;
    // Expected to be off just in frames where a blocker shuts the pointer out, so most steps leave
    // it at the default.
    bool eventSystemOn = true;
};
// Captures by value, since the returned function is stored in a Step and runs long after the
// arguments are gone.
auto MouseAt(Vec2 at, bool down) {
    return [=](engine::InputDevices& d) { d.InjectMouse(at, down); };
}
// Both events fall into one frame, which would hide the press if the controller looked only at the
// final button state.
auto Click(Vec2 at) {
    return [=](engine::InputDevices& d) {
        d.InjectMouse(at, true);
        d.InjectMouse(at, false);
    };
}
auto Finger(int id, TouchPhase phase, Vec2 at) {
    return [=](engine::InputDevices& d) { d.InjectTouch(id, phase, at); };
}
// A frame without events: a button or finger that was down stays down, while flags for one-time
// events go out.
auto Nothing() {
    return [](engine::InputDevices&) {};
}

// A press frame reports Down without Held, which starts a frame later, and a release frame reports
// Up without Held. A touch is called a swipe by its movement since the last frame, not since the
// press: going from 110 to 120.5 is 10.5 pixels and counts, while 100 to 110 does not. The
// confined touch shows the same, as it returns to the very point where it began and still swipes.
// After one swipe the next needs a new press, however far the pointer moves.
TEST_F(InputControllerTest, FlagsFollowAScriptedSequenceOfMouseAndTouchEvents) {
    struct Case {
        const char* name;
        // Makes the panel the sole blocker for the row; otherwise the list is emptied, since the
        // controller is shared by all rows.
        bool confineToPanel;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"mouse press, hold and release on the scene", false,
         {{MouseAt(kScene, true), "Down DownScene"},
          {MouseAt(kScene, true), "Held HeldScene Mouse MouseScene"},
          {MouseAt(kScene, false), "Up UpScene"},
          {Nothing(), ""}}},
        {"mouse tap on a button is UI only", false,
         {{MouseAt(kUI, true), "Down DownUI"},
          {Nothing(), "Held HeldUI Mouse MouseUI"},
          {MouseAt(kUI, false), "Up UpUI"}}},
        {"a click inside one frame shows both its press and its release", false,
         {{Click(kScene), "Down DownScene Up UpScene"}, {Nothing(), ""}}},
        {"touch press, hold and release on the scene", false,
         {{Finger(1, TouchPhase::Began, kScene), "Down DownScene"},
          {Finger(1, TouchPhase::Moved, kScene + Vec2(3, 0)), "Held HeldScene Touch TouchScene"},
          {Nothing(), "Held HeldScene Touch TouchScene"},
          {Finger(1, TouchPhase::Ended, kScene), "Up UpScene"},
          {Nothing(), ""}}},
        {"a touch that slides from the scene onto a button is held over UI there", false,
         {{Finger(1, TouchPhase::Began, kScene), "Down DownScene"},
          {Finger(1, TouchPhase::Moved, kUI), "Held HeldUI Touch TouchUI Swipe SwipeUI"},
          {Finger(1, TouchPhase::Ended, kUI), "Up UpUI"}}},
        {"a cancelled touch ends the press like a release", false,
         {{Finger(1, TouchPhase::Began, kScene), "Down DownScene"},
          {Finger(1, TouchPhase::Canceled, kScene), "Up UpScene"},
          {Nothing(), ""}}},
        {"only the first of two touches counts", false,
         {{Finger(1, TouchPhase::Began, kScene), "Down DownScene"},
          {Finger(2, TouchPhase::Began, kUI), "Held HeldScene Touch TouchScene"},
          {Finger(2, TouchPhase::Ended, kUI), "Held HeldScene Touch TouchScene"},
          {Finger(1, TouchPhase::Ended, kScene), "Up UpScene"}}},
        {"swipes: 10 px is none, 10.5 px is one, once per press, again after release", false,
         {{Finger(1, TouchPhase::Began, {100, 100}), "Down DownScene"},
          {Finger(1, TouchPhase::Moved, {110, 100}), "Held HeldScene Touch TouchScene"},
          {Finger(1, TouchPhase::Moved, {120.5f, 100}), "Held HeldScene Touch TouchScene Swipe SwipeScene"},
          {Finger(1, TouchPhase::Moved, {160, 100}), "Held HeldScene Touch TouchScene"},
          {Finger(1, TouchPhase::Ended, {160, 100}), "Up UpScene"},
          {MouseAt({100, 100}, true), "Down DownScene"},
          {MouseAt({100, 120}, true), "Held HeldScene Mouse MouseScene Swipe SwipeScene"},
          {MouseAt({100, 100}, false), "Up UpScene"},
          {MouseAt({100, 100}, true), "Down DownScene"},
          {MouseAt({130, 100}, true), "Held HeldScene Mouse MouseScene Swipe SwipeScene"},
          {MouseAt({130, 100}, false), "Up UpScene"}}},
        {"a mouse swipe over a button is a UI swipe", false,
         {{MouseAt(kUI, true), "Down DownUI"},
          {MouseAt(kUI + Vec2(20, 0), true), "Held HeldUI Mouse MouseUI Swipe SwipeUI"},
          {MouseAt(kUI + Vec2(20, 0), false), "Up UpUI"}}},
        {"confined: a press on the blocker counts, outside nothing happens and the UI is off", true,
         {{MouseAt(kScene, true), "", false},
          {MouseAt(kScene, false), "", false},
          {MouseAt(kOnPanel, true), "Down DownUI"},
          {MouseAt(kOnPanel + Vec2(20, 0), true), "Held HeldUI Mouse MouseUI Swipe SwipeUI"},
          // Leaving the blocker freezes the held flags; what happens once reads false.
          {MouseAt(kUI, true), "Held HeldUI Mouse MouseUI", false},
          {MouseAt(kScene, true), "Held HeldUI Mouse MouseUI", false},
          {MouseAt(kScene, false), "Held HeldUI Mouse MouseUI", false},
          {MouseAt(kOnPanel, false), ""},
          // The release was never seen, yet the next press can swipe again.
          {MouseAt(kOnPanel, true), "Down DownUI"},
          {MouseAt(kOnPanel + Vec2(20, 0), true), "Held HeldUI Mouse MouseUI Swipe SwipeUI"},
          {MouseAt(kOnPanel + Vec2(20, 0), false), "Up UpUI"}}},
        {"confined: the first touch decides, over the blocker or not", true,
         {{Finger(1, TouchPhase::Began, kOnPanel), "Down DownUI"},
          {Finger(1, TouchPhase::Moved, kScene), "", false},
          {Nothing(), "", false},
          {Finger(1, TouchPhase::Moved, kOnPanel), "Held HeldUI Touch TouchUI Swipe SwipeUI"},
          {Finger(1, TouchPhase::Ended, kOnPanel), "Up UpUI"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.confineToPanel)
            input->SetBlocker(&PanelRect());
        else
            input->RemoveAllBlockers();
        Mouse({500, 900}, false);  // park the mouse in a free corner, no press in progress
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Events first, then the frame that consumes them, so the flags checked below describe
            // exactly this step.
            c.steps[i].feed(devices());
            Frame();
            EXPECT_EQ(SetFlags(*input), c.steps[i].flags) << "frame " << i;
            EXPECT_EQ(eventSystem->enabled(), c.steps[i].eventSystemOn) << "frame " << i;
        }
        // Makes sure that finger 1 is up before the next row, which may begin with the same
        // finger. The two empty frames then let the one-time flags fade.
        Touch(1, TouchPhase::Ended, kScene);
        input->RemoveAllBlockers();
        Frames(2);
    }
}

TEST_F(InputControllerTest, TheFirstTouchStandsForThePointerOverTheMouse) {
    Mouse(kUI, true);
    // Four pixels is too little for a swipe, but it gives a delta that can be told apart from the
    // touch's later one.
    Mouse(kUI + Vec2(4, 0), true);
    EXPECT_EQ(input->PointerPosition(), engine::Vec3(274, 480, 0));
    EXPECT_EQ(input->PointerDeltaPosition(), Vec2(4, 0));

    Touch(1, TouchPhase::Began, kScene);
    // The mouse was already held, yet the finger's arrival reads as a fresh press, and on the
    // scene instead of the button.
    EXPECT_EQ(SetFlags(*input), "Down DownScene");
    EXPECT_EQ(input->PointerPosition(), engine::Vec3(kScene, 0));
    devices().InjectMouse(kUI + Vec2(40, 0), true);  // the mouse moves too; the touch still wins
    Touch(1, TouchPhase::Moved, kScene + Vec2(0, 6));
    EXPECT_EQ(SetFlags(*input), "Held HeldScene Touch TouchScene");
    // The mouse moved 36 pixels in this same frame. A delta of (0, 6) and no swipe show that its
    // movement was left out.
    EXPECT_EQ(input->PointerDeltaPosition(), Vec2(0, 6));
    Touch(1, TouchPhase::Ended, kScene + Vec2(0, 6));
    EXPECT_EQ(SetFlags(*input), "Up UpScene");

    // With the finger gone the held mouse is the pointer again.
    Frame();
    // The pointer jumps from the finger at (60, 66) to the mouse at (310, 480), but that counts
    // neither as a new press nor as a swipe. The mouse is still over the button, whose right edge
    // is at x = 320.
    EXPECT_EQ(SetFlags(*input), "Held HeldUI Mouse MouseUI");
    EXPECT_EQ(input->PointerPosition(), engine::Vec3(kUI + Vec2(40, 0), 0));
}

// Uses a bare scene, because the fixture creates its controller before any mouse event can be fed.
TEST(InputControllerStart, TheFirstFrameMeasuresTheMouseFromWhereItIsSoThereIsNoSwipe) {
    engine::Scene scene;
    auto& devices = scene.Service<engine::InputDevices>();
    devices.InjectMouse({400, 800}, true);
    // This frame uses up the press event while there is no controller yet to see it.
    scene.Step(1.0f / 60);
    // Created with the button already held: its first frame is a held frame.
    auto& input = scene.CreateGameObject("InputController").AddComponent<InputController>();
    scene.Step(1.0f / 60);
    EXPECT_TRUE(input.GetPointerHeld());
    // Measured from (0, 0), the first delta would be (400, 800), far beyond the 10 pixel limit.
    EXPECT_FALSE(input.GetSwipe());
    EXPECT_EQ(input.PointerDeltaPosition(), Vec2(0));
}

TEST_F(InputControllerTest, BlockerListOperations) {
    engine::RectTransform& buttonRect = *button->GetComponent<engine::RectTransform>();
    Frame();
    // Adding keeps what is there, so the list holds both rectangles until SetBlocker swaps them
    // for one.
    input->AddBlocker(&PanelRect());
    input->AddBlocker(&buttonRect);
    ASSERT_EQ(input->Blockers().size(), 2u);

    // SetBlocker replaces: the button no longer lets presses through.
    input->SetBlocker(&PanelRect());
    ASSERT_EQ(input->Blockers().size(), 1u);
    Mouse(kUI, true);
    EXPECT_EQ(SetFlags(*input), "");
    EXPECT_FALSE(eventSystem->enabled());

    // Lets go outside the blocker first, so that the press on the panel is a new one and not a
    // held button moving in.
    Mouse(kUI, false);
    Mouse(kOnPanel, true);
    EXPECT_EQ(SetFlags(*input), "Down DownUI");
    Mouse(kOnPanel, false);

    // Only objects the raycast hits count: a blocker that is a bare rectangle
    // around an image does not let presses on that image through.
    engine::GameObject& group = scene.CreateGameObject("Group", &canvasObject->transform());
    auto& groupRect = group.AddComponent<engine::RectTransform>();
    // 200×200 pixels around the screen centre, so the pressed point is well inside the group's
    // rectangle.
    groupRect.sizeDelta = {400, 400};
    // Covers 50×50 pixels around the pressed point and is what the raycast can hit, since the
    // group has no image. Its parent being the blocker is not enough.
    Box("Icon", {0, 0}, {100, 100}, &group);
    input->SetBlocker(&groupRect);
    Mouse(kUI, true);
    EXPECT_EQ(SetFlags(*input), "");
    Mouse(kUI, false);

    input->RemoveAllBlockers();
    Mouse(kScene, true);
    EXPECT_EQ(SetFlags(*input), "Down DownScene");
    EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(InputControllerTest, ABlockerThatIsDestroyedNoLongerLocksInput) {
    input->SetBlocker(&PanelRect());
    Mouse(kScene, true);
    EXPECT_EQ(SetFlags(*input), "");
    // The dead blocker must leave the list by itself. A list that still counted it would confine
    // input to a rectangle nobody can press any more.
    scene.Destroy(*panel);
    Frame();
    Mouse(kScene, false);
    // The press was swallowed while input was confined, so this Up arrives without a Down before
    // it. Code that reacts to Up cannot rely on having seen the press.
    EXPECT_EQ(SetFlags(*input), "Up UpScene");
    EXPECT_TRUE(input->Blockers().empty());
    EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(InputControllerTest, ANullBlockerIsRefusedWithAWarning) {
    input->SetBlocker(&PanelRect());
    engine::LogCapture log;
    input->AddBlocker(nullptr);
    EXPECT_EQ(input->Blockers().size(), 1u);
    // SetBlocker clears the list before it refuses the null, so the panel is gone too and input is
    // free. AddBlocker with null leaves the list as it was. Each call logs one warning.
    input->SetBlocker(nullptr);
    EXPECT_TRUE(input->Blockers().empty());
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(log.Contains("AddBlocker got no rectangle"));
}

TEST_F(InputControllerTest, TheEventSystemIsOffAtCreationAndOnOnceInputIsFree) {
    // No frame has run yet, so the controller must have switched it off while being created.
    EXPECT_FALSE(eventSystem->enabled());
    input->SetBlocker(&PanelRect());
    Frame();
    EXPECT_FALSE(eventSystem->enabled());
    // The start-up switch-on after 0.1 s real time is undone by the next blocked frame.
    Frames(6);
    // One frame and six more make 7/60 s, about 0.117 s, just past the 0.1 s mark. The count has
    // to be exact: a switch-on one frame earlier would already have been undone here, as the next
    // check shows.
    EXPECT_TRUE(eventSystem->enabled());
    Frame();
    EXPECT_FALSE(eventSystem->enabled());
    input->RemoveAllBlockers();
    Frame();
    EXPECT_TRUE(eventSystem->enabled());
}

// The pointer stays at (270, 1170) with a delta of (10.8, 23.4) while the screen size changes. In
// the expected values the y delta is also multiplied by the whole part of height over width:
// 2340/1080 gives 2, 960/540 gives 1 and 1080/2340 gives 0. A zero width or height gives 0 for
// that axis of the position and for both parts of the delta, so nothing divides by zero.
TEST_F(InputControllerTest, NormalizedPositionAndDeltaByScreenSize) {
    struct Case {
        int width, height;
        Vec2 position, delta;
    };
    const std::vector<Case> cases = {
        {1080, 2340, {0.25f, 0.5f}, {0.01f, 2 * 23.4f / 2340}},
        {540, 960, {0.5f, 1170.0f / 960}, {0.02f, 23.4f / 960}},
        {2340, 1080, {270.0f / 2340, 1170.0f / 1080}, {10.8f / 2340, 0}},  // landscape: y drops
        {0, 960, {0, 1170.0f / 960}, {0, 0}},
        {540, 0, {0.5f, 0}, {0, 0}},
    };
    // Two frames, because a delta needs an earlier position to be measured from. No frame runs
    // after them, so position and delta stay put for all rows.
    Mouse({270 - 10.8f, 1170 - 23.4f}, false);
    Mouse({270, 1170}, false);
    for (const Case& c : cases) {
        // The values must follow the size at the time of the call, with no frame in between. The
        // fixture restores the usual size when it is torn down.
        engine::Screen::SetSize(c.width, c.height);
        Vec2 p = input->PointerNormalizedPosition(), d = input->PointerNoralizedDeltaPosition();
        EXPECT_FLOAT_EQ(p.x, c.position.x) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(p.y, c.position.y) << c.width << "x" << c.height;
        EXPECT_NEAR(d.x, c.delta.x, 1e-6f) << c.width << "x" << c.height;
        EXPECT_NEAR(d.y, c.delta.y, 1e-6f) << c.width << "x" << c.height;
    }
}

TEST_F(InputControllerTest, ScreenPointsBecomeCameraLocalPointsAtADepth) {
    // Any position and rotation but the default will do: the results are local to the camera, so
    // its place in the world must not show up in them.
    camera->transform().SetPositionAndRotation({3, 4, 5}, engine::math::Euler({30, 45, 0}));
    // The screen centre at depth 7 is straight ahead.
    engine::Vec3 local = InputController::ScreenToLocalCameraPosition({270, 480, 0}, 7, *camera);
    EXPECT_NEAR(local.x, 0, 1e-4f);
    EXPECT_NEAR(local.y, 0, 1e-4f);
    EXPECT_NEAR(local.z, 7, 1e-4f);
    // The top edge at depth d is d·tan(fov/2) up.
    local = InputController::ScreenToLocalCameraPosition({270, 960, 0}, 2, *camera);
    // 2 · tan 30° is about 1.155. The 30 is half the vertical field of view, which the fixture
    // leaves at the camera's default, so another default would change this number.
    EXPECT_NEAR(local.y, 2 * std::tan(30 * engine::math::kDeg2Rad), 1e-4f);
    // Depth is measured along the viewing axis. Taken along the slanted ray to the top edge, z
    // would be 2 · cos 30°, about 1.73.
    EXPECT_NEAR(local.z, 2, 1e-4f);
}

}  // namespace
