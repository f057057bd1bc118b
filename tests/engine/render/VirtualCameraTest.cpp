/*
 * Steps a small scene by fixed eighths of a second and checks which virtual camera drives the real
 * one, and with what pose and field of view. The fixture puts a Camera and a CameraBrain on one
 * object; tests add virtual cameras beside it, change priorities, targets or enabled state, and
 * step the scene. The brain then picks the live camera and writes the blended result to the
 * Camera, from which the tests read it back. Tests that loop over cases keep one scene throughout,
 * so what a case leaves behind reaches the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/VirtualCamera.h"

namespace engine {
namespace {

// An eighth of a second keeps blend progress exact in binary.
constexpr float kStep = 0.125f;

// Switches are cuts unless a test sets its own blend, so one step is enough to show a new live
// camera's pose.
class VirtualCameraTest : public ::testing::Test {
protected:
    VirtualCameraTest() {
        GameObject& go = scene.CreateGameObject("Main Camera");
        camera = &go.AddComponent<Camera>();
        brain = &go.AddComponent<CameraBrain>();
        brain->defaultBlend = {CameraBlendStyle::Cut, 0};
    }

    // Between equal priorities the camera enabled later wins, so the order of Make calls matters.
    VirtualCamera& Make(const std::string& name, Vec3 position, int priority, float fov = 60) {
        GameObject& go = scene.CreateGameObject(name);
        go.transform().SetPosition(position);
        auto& vc = go.AddComponent<VirtualCamera>();
        vc.priority = priority;
        vc.fieldOfView = fov;
        return vc;
    }
    Transform& Target(Vec3 position) {
        GameObject& go = scene.CreateGameObject("Target");
        go.transform().SetPosition(position);
        return go.transform();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kStep);
    }
    // Reads the real camera after blending; during a blend this differs from the live virtual
    // camera's own position.
    Vec3 Shown() const { return camera->transform().position(); }

    Scene scene;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
};

TEST_F(VirtualCameraTest, TheLiveCameraBlendsInWithItsStyleAndTime) {
    struct Case {
        std::string name;
        CameraBlendDefinition blend;
        int steps;  // after the switch, counting the frame of the switch
        float x;
        float fov;
        bool blending;
    };
    // The switch goes from x 0 and field of view 40 to x 10 and 60. Four steps of a one-second
    // blend are half way: 5 and 50. The slow start is 3t² - 2t³ at t = 0.25, or 0.15625, which
    // gives x 1.5625 and 40 + 20 * 0.15625 = 43.125.
    const std::vector<Case> cases = {
        {"linear at its midpoint", {CameraBlendStyle::Linear, 1}, 4, 5, 50, true},
        {"ease-in-out at its midpoint", {CameraBlendStyle::EaseInOut, 1}, 4, 5, 50, true},
        {"ease-in-out starts slowly", {CameraBlendStyle::EaseInOut, 1}, 2, 1.5625f, 43.125f, true},
        {"linear at its end", {CameraBlendStyle::Linear, 1}, 8, 10, 60, false},
        {"a cut has no blend", {CameraBlendStyle::Cut, 1}, 1, 10, 60, false},
        {"a blend of no time is a cut", {CameraBlendStyle::Linear, 0}, 1, 10, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brain->defaultBlend = {CameraBlendStyle::Cut, 0};
        VirtualCamera& a = Make("A", {0, 0, 0}, 10, 40);
        VirtualCamera& b = Make("B", {10, 0, 0}, 5, 60);
        Steps(1);  // the first live camera is taken at once
        EXPECT_EQ(brain->ActiveVirtualCamera(), &a);
        EXPECT_FLOAT_EQ(Shown().x, 0);
        EXPECT_FALSE(brain->IsBlending());

        // Set only once A is live, so that it governs the switch to B alone.
        brain->defaultBlend = c.blend;
        b.priority = 20;
        Steps(c.steps);
        EXPECT_EQ(brain->ActiveVirtualCamera(), &b);
        EXPECT_NEAR(Shown().x, c.x, 1e-4f);
        EXPECT_NEAR(camera->fieldOfView, c.fov, 1e-4f);
        EXPECT_EQ(brain->IsBlending(), c.blending);

        // Left in place, B with its priority of 20 would outrank the next case's A.
        scene.Destroy(a.gameObject());
        scene.Destroy(b.gameObject());
        Steps(1);
    }
}

TEST_F(VirtualCameraTest, CustomBlendsAreFoundByTheNamesOfTheCameras) {
    brain->defaultBlend = {CameraBlendStyle::EaseInOut, 2};
    // The times expected below fit the order exact pair, any to the named camera, the named camera
    // to any, default. Fall to Grid matches both wildcard entries and takes 0.35, although the 0.2
    // entry stands earlier in the list; Finish to Fall matches none and gets the default 2.
    brain->customBlends = {{"Grid", "Fall", CameraBlendStyle::Linear, 0.5f},
                           {"Fall", "Finish", CameraBlendStyle::EaseInOut, 0.6f},
                           {"Fall", "*", CameraBlendStyle::Linear, 0.2f},
                           {"*", "Grid", CameraBlendStyle::EaseInOut, 0.35f}};
    struct Case {
        const char* from;
        const char* to;
        float time;
    };
    for (const Case& c :
         {Case{"Grid", "Fall", 0.5f}, Case{"Fall", "Finish", 0.6f}, Case{"Finish", "Grid", 0.35f},
          Case{"Fall", "Grid", 0.35f},  // "any to Grid" before "Fall to any"
          Case{"Fall", "Other", 0.2f}, Case{"Finish", "Fall", 2}, Case{"", "Grid", 0.35f}}) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        EXPECT_FLOAT_EQ(brain->BlendFor(c.from, c.to).time, c.time);
    }

    // Live: the Grid → Fall switch takes the pair's half second.
    camera->transform().SetPosition({0, 100, 0});
    VirtualCamera& grid = Make("Grid", {0, 0, 0}, 10);
    Steps(1);
    EXPECT_NEAR(glm::length(Shown()), 0, 1e-5f);  // the first live camera is taken at once
    // Fall outranks Grid, 20 to 10. Two steps are 0.25 s of the pair's 0.5 s, so x is half of 10.
    Make("Fall", {10, 0, 0}, 20);
    Steps(2);
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_NEAR(Shown().x, 5, 1e-4f);
    grid.SetEnabled(false);  // gone mid-blend: the blend holds its last pose
    Steps(2);
    EXPECT_NEAR(Shown().x, 10, 1e-4f);
    EXPECT_FALSE(brain->IsBlending());
}

TEST_F(VirtualCameraTest, TheHighestPriorityWinsAndTiesGoToTheLatestEnabled) {
    VirtualCamera& a = Make("A", {1, 0, 0}, 10);
    VirtualCamera& b = Make("B", {2, 0, 0}, 10);
    VirtualCamera& c = Make("C", {3, 0, 0}, 5);
    // Moves add up: each starts from the state the earlier ones left, so their order matters.
    struct Move {
        std::string what;
        std::function<void()> act;
        VirtualCamera* live;
    };
    // A and B tie at 10, so the one enabled or prioritized last wins. Enabling A again puts it
    // ahead of B, and that still holds once C, raised to 11, is deactivated. A is destroyed last
    // because the other moves use the captured reference.
    const std::vector<Move> moves = {
        {"B was enabled after A", [] {}, &b},
        {"A prioritized", [&] { a.Prioritize(); }, &a},
        {"A disabled", [&] { a.SetEnabled(false); }, &b},
        {"A enabled again", [&] { a.SetEnabled(true); }, &a},
        {"C raised above both", [&] { c.priority = 11; }, &c},
        {"C's object deactivated", [&] { c.gameObject().SetActive(false); }, &a},
        {"A destroyed: it yields at once", [&] { scene.Destroy(a.gameObject()); }, &b},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.act();
        Steps(1);
        EXPECT_EQ(brain->ActiveVirtualCamera(), m.live);
        EXPECT_FLOAT_EQ(Shown().x, m.live->transform().position().x);  // cuts in this fixture
    }
}

TEST_F(VirtualCameraTest, FollowingWithDampingConvergesAndWithoutDampingSnaps) {
    struct Case {
        float damping;
        bool snaps;
    };
    for (const Case& c : {Case{0.3f, false}, Case{0, true}}) {
        SCOPED_TRACE(c.damping);
        Transform& target = Target({0, 0, 0});
        // Starts far from the followed place, so the first check can tell a snap from a glide.
        VirtualCamera& vc = Make("Follow", {50, 50, 50}, 10);
        vc.follow = &target;
        vc.followOffset = {0, 2, -5};
        vc.followDamping = c.damping;
        Steps(1);  // a new target is taken at once, not glided to
        EXPECT_NEAR(glm::length(Shown() - Vec3(0, 2, -5)), 0, 1e-4f);

        // Now a known target moves, so damping applies: one step leaves x strictly between 0 and
        // 10, or at 10 without damping.
        target.SetPosition({10, 0, 0});
        Steps(1);
        if (c.snaps) {
            EXPECT_NEAR(Shown().x, 10, 1e-4f);
        } else {
            EXPECT_GT(Shown().x, 0);
            EXPECT_LT(Shown().x, 10);
        }
        float last = Shown().x;
        // These 24 steps are three seconds, ten times the damping of 0.3. Apart from rounding, x
        // may only grow, and it must end within 0.01 of 10.
        for (int i = 0; i < 24; ++i) {
            Steps(1);
            EXPECT_GE(Shown().x, last - 1e-5f) << "no overshoot back and forth";
            EXPECT_LE(Shown().x, 10 + 1e-4f);
            last = Shown().x;
        }
        EXPECT_NEAR(Shown().x, 10, 1e-2f);
        EXPECT_NEAR(vc.transform().position().x, Shown().x,
                    1e-5f);  // the virtual camera moved itself
        scene.Destroy(vc.gameObject());
        scene.Destroy(target.gameObject());
        Steps(1);
    }
}

TEST_F(VirtualCameraTest, LookAtAimsAtTheTargetElseTheOwnRotationIsKept) {
    VirtualCamera& vc = Make("Aim", {0, 0, -10}, 10);
    // A yaw of 90 degrees turns forward from +z to +x.
    vc.transform().SetRotation(math::Euler({0, 90, 0}));
    Steps(1);
    EXPECT_NEAR(glm::length(camera->transform().forward() - Vec3(1, 0, 0)), 0, 1e-4f);

    // Straight above the camera, so forward must become +y. Looking along the up axis leaves the
    // roll open; only forward is compared.
    Transform& target = Target({0, 10, -10});
    vc.lookAt = &target;
    Steps(1);
    EXPECT_NEAR(glm::length(camera->transform().forward() - Vec3(0, 1, 0)), 0, 1e-4f);
}

TEST_F(VirtualCameraTest, ADestroyedTargetIsDroppedAndTheCameraStaysPut) {
    Transform& target = Target({4, 0, 0});
    VirtualCamera& vc = Make("Follow", {0, 0, -10}, 10);
    vc.follow = &target;
    vc.lookAt = &target;
    vc.followOffset = {0, 0, -10};
    Steps(1);
    // The pose is copied while the target exists. Its x is 4, so a camera that fell back to where
    // it was made, at x 0, would be noticed.
    const Vec3 position = Shown();
    const Quat rotation = camera->transform().rotation();

    scene.Destroy(target.gameObject());
    Steps(1);
    EXPECT_EQ(vc.follow.Get(), nullptr);
    EXPECT_EQ(vc.lookAt.Get(), nullptr);
    Steps(2);
    EXPECT_NEAR(glm::length(Shown() - position), 0, 1e-5f);
    // q and -q are the same rotation, so the dot product of equal poses can be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(camera->transform().rotation(), rotation)), 1, 1e-5f);
}

TEST_F(VirtualCameraTest, ASwitchDuringABlendStartsFromTheShownPose) {
    brain->defaultBlend = {CameraBlendStyle::Linear, 1};
    Make("A", {0, 0, 0}, 10);
    VirtualCamera& b = Make("B", {10, 0, 0}, 5);
    VirtualCamera& c = Make("C", {-10, 0, 0}, 5);
    Steps(1);
    b.priority = 20;
    Steps(4);
    ASSERT_NEAR(Shown().x, 5, 1e-4f);
    c.priority = 30;
    Steps(1);
    // An eighth of the way from 5 to -10 is 3.125. A blend starting from B's own x of 10 would
    // show 7.5.
    EXPECT_NEAR(Shown().x, 5 + (-10 - 5) * 0.125f, 1e-4f);
    Steps(7);
    EXPECT_NEAR(Shown().x, -10, 1e-4f);
    EXPECT_FALSE(brain->IsBlending());
}

TEST_F(VirtualCameraTest, ABlendStartsFromTheOutgoingCameraWhileItMoves) {
    brain->defaultBlend = {CameraBlendStyle::Linear, 1};
    VirtualCamera& a = Make("A", {0, 0, 0}, 10);
    VirtualCamera& b = Make("B", {10, 0, 0}, 5);
    Steps(1);
    b.priority = 20;
    a.transform().SetPosition({0, 8, 0});  // still enabled and still moving
    Steps(4);
    // Half way, y is the mean of A's current 8 and B's 0. A pose frozen at the switch would leave
    // y at 0.
    EXPECT_NEAR(Shown().x, 5, 1e-4f);
    EXPECT_NEAR(Shown().y, 4, 1e-4f);
}

TEST_F(VirtualCameraTest, BlendsRunOnUnscaledTimeOnlyWhenAsked) {
    for (bool ignoreTimeScale : {false, true}) {
        SCOPED_TRACE(ignoreTimeScale);
        brain->defaultBlend = {CameraBlendStyle::Cut, 0};
        brain->ignoreTimeScale = ignoreTimeScale;
        VirtualCamera& a = Make("A", {0, 0, 0}, 10);
        VirtualCamera& b = Make("B", {10, 0, 0}, 5);
        Steps(1);
        // Scaled time now stands still while the four steps still pass half a second of unscaled
        // time, so only a blend that ignores the scale gets to 5.
        scene.clock().timeScale = 0;
        brain->defaultBlend = {CameraBlendStyle::Linear, 1};
        b.priority = 20;
        Steps(4);
        EXPECT_NEAR(Shown().x, ignoreTimeScale ? 5 : 0, 1e-4f);
        scene.clock().timeScale = 1;
        scene.Destroy(a.gameObject());
        scene.Destroy(b.gameObject());
        Steps(1);
    }
}

TEST_F(VirtualCameraTest, WithoutVirtualCamerasTheCameraIsLeftAlone) {
    camera->transform().SetPosition({1, 2, 3});
    camera->fieldOfView = 45;
    Steps(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
    EXPECT_FLOAT_EQ(Shown().y, 2);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45);
}

// Needs its own scene, since the fixture's brain does have a Camera.
TEST(CameraBrainAlone, ABrainWithoutACameraSaysSoOnce) {
    Scene scene;
    LogCapture log;
    scene.CreateGameObject("Rig").AddComponent<CameraBrain>();
    scene.CreateGameObject("V").AddComponent<VirtualCamera>();
    scene.Step(kStep);
    scene.Step(kStep);
    // Two steps but one message: the brain does not repeat it in the second frame.
    EXPECT_EQ(log.Count("CameraBrain on 'Rig' has no Camera on its object; it drives nothing"), 1u);
}

}  // namespace
}  // namespace engine
