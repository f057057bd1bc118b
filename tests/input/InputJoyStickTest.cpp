/*
 * Feeds simulated pointer frames to the joystick, the slider and the on-screen ring, then checks
 * the axes and positions they report. Distances are mostly given in camera-local units: Offset and
 * ScreenOf turn them into pixels, and Mouse plays a frame with the button held or released. The
 * depth passed to Offset has to match the control's camZ, or the expected numbers no longer hold.
 * Frames within a test build on each other, since a press sets the starting point that later
 * movement is measured from. JoystickUITest puts a JoystickUI and its two images on top of the
 * same joystick.
 */
#include "input/InputJoyStick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ControlsFixture.h"
#include "input/InputSlider.h"
#include "input/JoystickUI.h"

using engine::TouchPhase;
using engine::Vec2;
using engine::Vec3;

namespace {

// The camera sits at the origin looking along +z, so camera-local points are
// world points; a press lands at the screen centre.
class JoystickTest : public ControlsFixture {
protected:
    static constexpr Vec2 kCentre{270, 480};

    // Screen point of a camera-local point.
    Vec2 ScreenOf(Vec3 local) const { return Vec2(camera->WorldToScreenPoint(local)); }
    // Screen point `offset` camera-local units from the centre, at depth d.
    Vec2 Offset(Vec2 offset, float depth) const { return ScreenOf(Vec3(0, 0, depth) + Vec3(offset, 0)); }

    // Anything a component reads while waking has to be set in setUp, because the object is
    // already active when Make returns. The radius warning and the JoystickUI references depend on
    // this.
    template <class T>
    T& Make(const char* name, std::function<void(T&)> setUp = nullptr) {
        engine::GameObject& go = scene.CreateGameObject(name);
        go.SetActive(false);  // set up before it wakes
        T& c = go.AddComponent<T>();
        if (setUp) setUp(c);
        go.SetActive(true);
        return c;
    }
};

// A tolerance of 0 demands exact equality, which the tests use where an axis must be truly zero
// rather than merely small.
void ExpectNear(Vec2 actual, Vec2 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST_F(JoystickTest, AxesAtRestAtTheRimAndBeyondIt) {
    struct Case {
        const char* name;
        float radius;
        bool fixed;
        Vec2 drag;        // camera-local, at camZ
        Vec2 axis;
        Vec2 centreMoved; // how far the floating centre followed
    };
    // The axis is the drag divided by the radius, cut to length 1, and a floating centre follows
    // by whatever exceeds the radius. For the drag (-1.8, 2.4) the length is 3 and the direction
    // (-0.6, 0.8), so with radius 1 the centre moves 3 - 1 = 2 units along it, to (-1.2, 1.6).
    const std::vector<Case> cases = {
        {"at rest", 1, false, {0, 0}, {0, 0}, {0, 0}},
        {"half way", 1, false, {0.5f, 0}, {0.5f, 0}, {0, 0}},
        {"at the rim", 2, false, {0, 2}, {0, 1}, {0, 0}},
        {"three radii away the centre trails by two", 1, false, {-1.8f, 2.4f}, {-0.6f, 0.8f}, {-1.2f, 1.6f}},
        {"beyond the rim with a fixed centre", 1, true, {3, 0}, {1, 0}, {0, 0}},
        {"radius 0: any movement is full deflection", 0, false, {0.01f, 0}, {1, 0}, {0.01f, 0}},
        {"radius 0 at rest", 0, false, {0, 0}, {0, 0}, {0, 0}},
    };
    // One joystick runs through all the cases, so each case must end with a release; the next
    // press then starts from a fresh centre with the new radius.
    InputJoyStick& stick = Make<InputJoyStick>("Joystick");
    stick.camZ = 5;
    for (const Case& c : cases) {
        stick.radius = c.radius;
        stick.fixedInitialPosition = c.fixed;
        Mouse(kCentre, true);
        // Taken after the press and before the drag, because a floating centre may already have
        // moved once the drag frame has run.
        const Vec3 start = stick.StartCamLocalPosition();
        EXPECT_NEAR(start.z, 5, 1e-3f) << c.name;
        Mouse(Offset(c.drag, 5), true);
        ExpectNear(stick.GetAxis(), c.axis, 1e-3f, c.name);
        ExpectNear(Vec2(stick.StartCamLocalPosition() - start), c.centreMoved, 1e-3f, c.name);
        Mouse(Offset(c.drag, 5), false);
        ExpectNear(stick.GetAxis(), {0, 0}, 0, c.name);
    }
}

TEST_F(JoystickTest, ReversingPastTheRimAnswersAtOnceAndReleaseGlidesBackWhenSmoothed) {
    InputJoyStick& stick = Make<InputJoyStick>("Joystick");
    stick.camZ = 5;
    Mouse(kCentre, true);
    Mouse(Offset({3, 0}, 5), true);  // the centre trails to x = 2
    // The pointer is still right of the original press but one unit left of the trailed centre, so
    // the axis is (1 - 2) / 1 = -1. A centre left at the press would give +1 here.
    Mouse(Offset({1, 0}, 5), true);
    ExpectNear(stick.GetAxis(), {-1, 0}, 1e-3f, "reversed");

    // Set only after the drag, so that the glide starts from a full -1. Each frame then keeps nine
    // tenths: -1 becomes -0.9, then -0.81.
    stick.smoothness = 6;  // a tenth of the way per 1/60 s frame
    Mouse(Offset({1, 0}, 5), false);
    ExpectNear(stick.GetAxis(), {-0.9f, 0}, 1e-3f, "one frame after release");
    Frame();
    ExpectNear(stick.GetAxis(), {-0.81f, 0}, 1e-3f, "two frames after release");
}

TEST_F(JoystickTest, EnablingMidDragAnchorsWhereThePointerIs) {
    InputJoyStick& stick = Make<InputJoyStick>("Joystick");
    InputSlider& slider = Make<InputSlider>("Slider");
    stick.camZ = slider.camZ = 5;
    // Both controls are off before the press, so neither sees it begin and they have to find their
    // own starting point when enabled.
    stick.SetEnabled(false);
    slider.SetEnabled(false);
    Mouse(kCentre, true);
    Mouse(Offset({2, 0}, 5), true);
    stick.SetEnabled(true);
    slider.SetEnabled(true);
    // The first enabled frame only sets the anchor. Measured from the press at the centre, the
    // joystick would already read a full deflection to the right.
    Mouse(Offset({2, 0.1f}, 5), true);
    ExpectNear(stick.GetAxis(), {0, 0}, 0, "first frame");
    EXPECT_EQ(slider.Axis(), 0);
    // Half a unit right of the anchor at x = 2, hence 0.5 on both controls.
    Mouse(Offset({2.5f, 0.1f}, 5), true);
    ExpectNear(stick.GetAxis(), {0.5f, 0}, 1e-3f, "then from there");
    EXPECT_NEAR(slider.Axis(), 0.5f, 1e-3f);
}

TEST_F(JoystickTest, ARadiusNotAboveZeroIsWarnedAboutOnLoad) {
    // The capture has to exist before Make, since the warning is logged while the object is being
    // set up and woken.
    engine::LogCapture log;
    Make<InputJoyStick>("Joystick", [](InputJoyStick& s) { s.radius = 0; });
    EXPECT_TRUE(log.Contains("InputJoyStick on \"Joystick\": radius 0 is not above 0"));
}

TEST_F(JoystickTest, WithoutTheMainCameraAgentTheControlsWait) {
    InputJoyStick& stick = Make<InputJoyStick>("Joystick");
    InputSlider& slider = Make<InputSlider>("Slider");
    // The controls are created first and lose the camera afterwards, so the press and the
    // 200-pixel drag both happen without one.
    controller->SetCamera(nullptr);
    Mouse(kCentre, true);
    Mouse(kCentre + Vec2(200, 0), true);
    ExpectNear(stick.GetAxis(), {0, 0}, 0, "joystick");
    EXPECT_EQ(slider.Axis(), 0);
}

TEST_F(JoystickTest, SliderBlendsEachFramesHorizontalMovementByItsClampedSmoothness) {
    struct Case {
        float speed, smoothness;
        std::vector<float> moves;     // camera-local x movement per held frame
        std::vector<float> expected;  // Axis after each
    };
    // Each frame moves the axis from its last value towards movement times speed, by smoothness
    // clamped to 0..1. With 0.5 and moves 1, 1, 0 that gives 0.5, then 0.5 + (1 - 0.5) * 0.5 =
    // 0.75, then 0.75 / 2 = 0.375.
    const std::vector<Case> cases = {
        {1, 1, {0.5f, -0.25f, 0}, {0.5f, -0.25f, 0}},
        {2, 1, {0.5f}, {1}},
        {1, 0, {0.5f, 0.5f}, {0, 0}},
        {1, 0.5f, {1, 1, 0}, {0.5f, 0.75f, 0.375f}},
        {1, 3, {0.5f}, {0.5f}},    // above 1 blends like 1
        {1, -2, {0.5f}, {0}},      // below 0 blends like 0
    };
    InputSlider& slider = Make<InputSlider>("Slider");
    for (const Case& c : cases) {
        slider.speed = c.speed;
        slider.smoothness = c.smoothness;
        Mouse(kCentre, true);
        EXPECT_EQ(slider.Axis(), 0);
        float x = 0;
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            // The table holds movement per frame while Mouse takes a position, so the moves are
            // summed up here.
            x += c.moves[i];
            Mouse(Offset({x, 0.3f * static_cast<float>(i)}, slider.camZ), true);  // vertical moves do not count
            EXPECT_NEAR(slider.Axis(), c.expected[i], 1e-3f) << "speed " << c.speed << " smoothness "
                                                             << c.smoothness << " frame " << i;
        }
        // The release has to clear the axis, or the blend of the next case would start from a
        // leftover value.
        Mouse(kCentre, false);
        EXPECT_EQ(slider.Axis(), 0);
    }
}

class JoystickUITest : public JoystickTest {
protected:
    JoystickUITest() {
        stick = &Make<InputJoyStick>("Joystick");
        stick->camZ = 5;
        outline = &Box("Outline", {0, 0}, {200, 200});
        knob = &Box("Knob", {0, 0}, {80, 80});
        // The images are handed over in setUp so that they are in place when the component wakes.
        ui = &Make<JoystickUI>("JoystickUI", [&](JoystickUI& j) {
            j.outline = outline;
            j.point = knob;
            j.radius = 0.25f;
            j.z = 1;
        });
    }
    // Where an image's pivot is on screen.
    static Vec2 OnScreen(const engine::Image& image) {
        // Sends the local origin through the layout's matrix, which gives the pivot's place
        // whatever the image's size.
        engine::RectLayout l = image.GetComponent<engine::RectTransform>()->Layout();
        return Vec2(l.toScreen * engine::Vec4(0, 0, 0, 1));
    }
    bool Shown() const { return outline->gameObject().activeSelf() && knob->gameObject().activeSelf(); }

    InputJoyStick* stick = nullptr;
    engine::Image* outline = nullptr;
    engine::Image* knob = nullptr;
    JoystickUI* ui = nullptr;
};

TEST_F(JoystickUITest, TheRingShowsAtThePressAndTheKnobReachesTheRimAtFullDeflection) {
    EXPECT_FALSE(Shown()) << "enabled with nothing held";
    // Away from the screen centre on purpose, so a ring that stayed in the middle would be
    // noticed.
    const Vec2 press{200, 300};
    Mouse(press, true);
    EXPECT_TRUE(Shown());
    ExpectNear(OnScreen(*outline), press, 0.01f, "ring");
    ExpectNear(OnScreen(*knob), press, 0.01f, "knob");

    // Drag far up-right: full deflection, the knob settles on the rim.
    const Vec3 ring = ui->RingLocalPosition();
    const Vec2 direction = glm::normalize(Vec2(3, 4));
    Vec2 far = ScreenOf(Vec3(0, 0, 5) + Vec3(direction * 4.0f, 0));
    // ScreenOf measures from the screen centre, but the drag has to start at the press, so the
    // target is shifted by the same (-70, -180) pixels.
    far += press - kCentre;
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        Mouse(far, true);
        // Tracked on each frame, because an overshoot on the way to the rim would not show in the
        // settled position.
        largest = std::max(largest, glm::length(ui->KnobLocalPosition() - ring));
    }
    EXPECT_LE(largest, 0.25f + 1e-5f) << "the knob never leaves the ring";
    // The direction is (0.6, 0.8), so the knob ends (0.15, 0.2) from the ring's centre.
    Vec3 settled = ring + Vec3(direction * 0.25f, 0);
    EXPECT_NEAR(glm::length(ui->KnobLocalPosition() - settled), 0, 1e-3f);
    ExpectNear(OnScreen(*knob), ScreenOf(settled), 0.05f, "knob on screen");
    ExpectNear(OnScreen(*outline), press, 0.01f, "ring stays where the press landed");

    Mouse(far, false);
    EXPECT_FALSE(Shown());
}

TEST_F(JoystickUITest, EnabledWhileHeldItShowsAndWithoutAJoystickTheKnobRests) {
    ui->SetEnabled(false);
    Mouse(kCentre, true);
    // A second held frame makes the press an old one by the time the UI is enabled, so it must
    // react to the held state and not to a new press.
    Mouse(kCentre, true);
    ui->SetEnabled(true);
    EXPECT_TRUE(Shown());

    scene.Destroy(stick->gameObject());
    // Lets the destruction take effect; the assertion below makes sure the knob is really tested
    // without a joystick.
    Frame();
    ASSERT_EQ(InputJoyStick::Instance, nullptr);
    const Vec3 before = ui->KnobLocalPosition();
    for (int i = 0; i < 10; ++i) Mouse(kCentre + Vec2(300, 0), true);
    EXPECT_EQ(ui->KnobLocalPosition(), before);
}

}  // namespace
