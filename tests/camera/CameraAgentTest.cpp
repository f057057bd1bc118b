/*
 * Puts a camera agent and a target into the fixture's scene, runs single frames and compares the
 * agent's position with values worked out by hand. The constructor sets the same starting pose for
 * each test; a test then sets the agent's public fields, and Frame() lets them take effect.
 * Position is compared through ExpectNear, whose label names the case in a failure. The ray tests
 * go from a world point to the screen and back, so they check the two directions against each
 * other.
 */
#include "camera/CameraAgent.h"

#include <gtest/gtest.h>

#include <vector>

#include "camera/LookAsCamera.h"
#include "camera/LookAtCamera.h"
#include "input/ControlsFixture.h"

using engine::Vec3;

namespace {

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The main camera above the grid plane y = 0, tilted 45° down toward +z.
class CameraAgentTest : public ControlsFixture {
protected:
    CameraAgentTest() {
        agent->transform().SetPositionAndRotation({0, 10, -10}, engine::math::Euler({45, 0, 0}));
        target = &scene.CreateGameObject("Target").transform();
        target->SetPosition({4, 0, 2});
    }
    Vec3 At() const { return agent->transform().position(); }

    engine::Transform* target = nullptr;
};

// With share 0.25, x goes 0 + 0.25 * 4 = 1, y goes 10 + 0.25 * (1 - 10) = 7.75 and z goes -10 +
// 0.25 * 12 = -7. A frozen axis keeps its starting value.
TEST_F(CameraAgentTest, FollowCoversItsShareOfTheWayOnTheAxesNotFrozen) {
    struct Case {
        const char* name;
        bool freezeX, freezeY;
        Vec3 afterOneFrame;
    };
    // Start (0, 10, -10), goal (4, 0, 2) + offset (0, 1, 0), smoothness 0.25.
    const std::vector<Case> cases = {
        {"free", false, false, {1, 7.75f, -7}},
        {"x frozen", true, false, {0, 7.75f, -7}},
        {"y frozen", false, true, {1, 10, -7}},
    };
    for (const Case& c : cases) {
        // The case before ended on the goal through FollowNow, so the start has to be set again.
        agent->transform().SetPosition({0, 10, -10});
        agent->target = target;
        agent->positionOffset = {0, 1, 0};
        agent->smoothness = 0.25f;
        agent->freezeX = c.freezeX;
        agent->freezeY = c.freezeY;
        Frame();
        ExpectNear(At(), c.afterOneFrame, 1e-4f, c.name);
        agent->FollowNow();
        ExpectNear(At(), {c.freezeX ? 0.0f : 4.0f, c.freezeY ? 10.0f : 1.0f, 2}, 1e-4f, c.name);
        // A frozen axis may stay far from the goal, here y 10 against 1, and the agent still
        // counts as on target.
        EXPECT_TRUE(agent->IsOnTarget()) << c.name;
    }
}

TEST_F(CameraAgentTest, PullBackIsTheSmoothedDistanceBehindTheFollowedPoint) {
    agent->target = target;
    // Smoothness 1 covers the whole way in one frame, which leaves the pull-back as the one thing
    // still moving.
    agent->smoothness = 1;
    agent->freezeY = true;
    agent->SetDistance(5);
    Frame();
    // The distance closes a hundredth of what is left per frame: 5 * 0.01 = 0.05, then 4.95 * 0.01
    // more. After 402 frames about 4.91 of the 5 is reached, hence the bound of 4.9 below.
    EXPECT_FLOAT_EQ(agent->Distance(), 0.05f);
    Frame();
    EXPECT_FLOAT_EQ(agent->Distance(), 0.05f + 4.95f * 0.01f);
    Frames(400);
    const Vec3 back = -agent->transform().forward() * agent->Distance();
    // Exactly the distance behind the followed point, however long it ran; the
    // frozen height of that point never drifts.
    ExpectNear(At(), Vec3(4, 10, 2) + back, 1e-3f, "pulled back");
    EXPECT_GT(agent->Distance(), 4.9f);
    EXPECT_TRUE(agent->IsOnTarget()) << "the pull-back does not count against the follow";

    agent->ResetDistance();
    EXPECT_EQ(agent->Distance(), 0);
    ExpectNear(At(), {4, 10, 2}, 1e-3f, "reset at once");
    // One more frame shows that the wanted distance was cleared too; otherwise the agent would
    // start to pull back again.
    Frame();
    ExpectNear(At(), {4, 10, 2}, 1e-3f, "stays reset");
}

TEST_F(CameraAgentTest, WithoutALiveTargetTheAgentStaysAndIsNotOnTarget) {
    Frames(3);
    ExpectNear(At(), {0, 10, -10}, 0, "no target");
    EXPECT_FALSE(agent->IsOnTarget());

    agent->target = target;
    agent->smoothness = 1;
    agent->Deactivate();
    Frame();
    ExpectNear(At(), {0, 10, -10}, 0, "inactive");
    agent->Activate();
    Frame();
    // No offset is set in this test, so the goal is the target's own position.
    ExpectNear(At(), {4, 0, 2}, 1e-4f, "active");

    scene.Destroy(target->gameObject());
    // The frame after Destroy is run before the reference is expected to read as null.
    Frame();
    EXPECT_EQ(agent->target.Get(), nullptr);
    EXPECT_FALSE(agent->IsOnTarget());
    Frame();
    ExpectNear(At(), {4, 0, 2}, 1e-4f, "target gone");

    agent->ResetCamera();
    EXPECT_EQ(agent->transform().localPosition(), Vec3(0));  // the pose it was created with
}

TEST_F(CameraAgentTest, APointerRayThroughTheScreenPointOfAGridPositionHitsIt) {
    const engine::Plane grid(engine::math::kUp, Vec3(0));
    for (Vec3 world : {Vec3(2, 0, 3), Vec3(-3, 0, 0.5f), Vec3(0, 0, 0)}) {
        Vec3 screen = agent->GetWorldToScreenPoint(world);
        for (bool touch : {false, true}) {
            if (touch)
                devices().InjectTouch(1, engine::TouchPhase::Began, {screen.x, screen.y});
            else
                devices().InjectMouse({screen.x, screen.y}, false);
            // The injected pointer is read back through InputController, so a frame has to pass
            // first.
            Frame();
            engine::Ray ray = agent->GetScreenPointerRay(InputController::CurrentPointer());
            float enter = 0;
            ASSERT_TRUE(grid.Raycast(ray, enter));
            ExpectNear(ray.GetPoint(enter), world, 1e-3f, touch ? "touch" : "mouse");
            // The finger is lifted so that the next point's mouse pass starts without a touch.
            if (touch) Touch(1, engine::TouchPhase::Ended, {screen.x, screen.y});
        }
        // Here the whole screen value goes back, its z included, while the rays were built from x
        // and y.
        ExpectNear(agent->GetScreenToWorldPoint(screen), world, 1e-3f, "screen to world");
    }
    // The centre ray hits where the camera looks: 10 units ahead and down.
    engine::Ray centre = agent->GetScreenCenterRay();
    float enter = 0;
    ASSERT_TRUE(grid.Raycast(centre, enter));
    ExpectNear(centre.GetPoint(enter), {0, 0, 0}, 1e-3f, "centre");
}

TEST_F(CameraAgentTest, BillboardsTurnWithTheCamera) {
    engine::GameObject& label = scene.CreateGameObject("Label");
    label.transform().SetPosition({0, 0, 0});
    auto& looksAs = label.AddComponent<LookAsCamera>();
    engine::GameObject& tag = scene.CreateGameObject("Tag");
    tag.transform().SetPosition({0, 0, 10});
    tag.AddComponent<LookAtCamera>();
    Frame();
    ExpectNear(looksAs.transform().forward(), agent->transform().forward(), 1e-5f, "looks as");
    // From the tag at (0, 0, 10) to the camera at (0, 10, -10) is (0, 10, -20).
    ExpectNear(tag.transform().forward(), glm::normalize(Vec3(0, 10, -20)), 1e-5f, "looks at");
    // The product drops y, and z is compared with itself, so this checks that up has no x part:
    // the tag does not lean sideways.
    ExpectNear(tag.transform().up() * Vec3(1, 0, 1), Vec3(0, 0, tag.transform().up().z), 1e-5f, "upright");
}

}  // namespace
