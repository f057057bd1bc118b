/*
 * Drives a CharacterController through a small scene and checks where it ends up after falling,
 * meeting a wall, climbing a step and crossing a trigger. The fixture starts the player in
 * mid-air; the tests then alternate SimpleMove with a 0.02 s scene step, so a speed of 4 covers
 * 0.08 per round.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Ground at y = 0, a wall from x = 3 to 4, a low step from x = -3 to -2,
// all of them long in z.
class Walkway : public ::testing::Test {
protected:
    Scene scene;
    CharacterController* cc = nullptr;
    void SetUp() override {
        Box(scene, "Ground", {0, -0.5f, 0}, {40, 1, 40});
        Box(scene, "Wall", {3.5f, 1.5f, 0}, {1, 3, 40});
        Box(scene, "Step", {-2.5f, 0.1f, 0}, {1, 0.2f, 40});
        GameObject& player = scene.CreateGameObject("Player");
        player.transform().SetPosition({0, 2, 0});
        cc = &player.AddComponent<CharacterController>();
        cc->radius = 0.4f;
        cc->height = 1.8f;
        cc->center = {0, 0.9f, 0};
        scene.Step(0.02f);
    }
    // The transform sits at the soles because center.y, 0.9, is half the height of 1.8.
    Vec3 Feet() const { return cc->transform().position(); }
};

TEST_F(Walkway, FallsUnderGravityAndLandsOnTheGround) {
    EXPECT_FALSE(cc->isGrounded());
    for (int i = 0; i < 60; ++i) {
        cc->SimpleMove({0, 0, 0});
        scene.Step(0.02f);
    }
    EXPECT_TRUE(cc->isGrounded());
    // Resting a skin's width above the ground.
    EXPECT_NEAR(Feet().y, cc->skinWidth, 0.01f);
    EXPECT_GE(Feet().y, 0);
}

TEST_F(Walkway, StopsAtAWallAndSlidesAlongIt) {
    for (int i = 0; i < 200; ++i) {
        cc->SimpleMove({4, 0, 2});
        scene.Step(0.02f);
    }
    EXPECT_TRUE(cc->isGrounded());
    // The player's axis can come no closer than its radius: 3 - 0.4 = 2.6, reached after about 33
    // of the 200 rounds.
    EXPECT_LE(Feet().x, 3 - 0.4f + 1e-3f);
    EXPECT_GT(Feet().x, 3 - 0.4f - 0.05f);
    EXPECT_GT(Feet().z, 2);  // the sideways part of the motion went on
    // One call pushes into the wall and slightly down, so a single result must carry both flags.
    CollisionFlags f = cc->Move({0.5f, -0.01f, 0});
    EXPECT_TRUE(HasFlag(f, CollisionFlags::Sides));
    EXPECT_TRUE(HasFlag(f, CollisionFlags::Below));
}

TEST_F(Walkway, ClimbsAStepLowerThanStepOffsetButNotAWall) {
    for (int i = 0; i < 60; ++i) {
        cc->SimpleMove({0, 0, 0});
        scene.Step(0.02f);
    }
    for (int i = 0; i < 45; ++i) {
        cc->SimpleMove({-3, 0, 0});
        scene.Step(0.02f);
    }
    // 45 rounds of 0.06 carry the player about 2.7, onto the step with its top at y = 0.2.
    EXPECT_LT(Feet().x, -2.5f);
    EXPECT_GT(Feet().x, -3.0f);
    EXPECT_NEAR(Feet().y, 0.2f + cc->skinWidth, 0.01f);
    EXPECT_TRUE(cc->isGrounded());
    // The wall is ten times higher than stepOffset.
    for (int i = 0; i < 150; ++i) {
        cc->SimpleMove({4, 0, 0});
        scene.Step(0.02f);
    }
    EXPECT_LT(Feet().x, 3 - 0.4f + 1e-3f);
    EXPECT_NEAR(Feet().y, cc->skinWidth, 0.01f);
}

TEST_F(Walkway, PassesThroughTriggersAndReportsThem) {
    GameObject& zone = Box(scene, "Zone", {1, 1, 0}, {0.1f, 2, 5}, true);
    auto& log = zone.AddComponent<Recorder>();
    for (int i = 0; i < 100; ++i) {
        cc->SimpleMove({4, 0, 0});
        scene.Step(0.02f);
    }
    EXPECT_GT(Feet().x, 2);
    // Zone spans x = 0.95 to 1.05, so the player is clear of it before the wall stops it at 2.6.
    EXPECT_EQ(log.Count("enter Player"), 1);
    EXPECT_EQ(log.Count("exit Player"), 1);
}

}  // namespace
}  // namespace physics_test
