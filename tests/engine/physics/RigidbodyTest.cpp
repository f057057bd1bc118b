/*
 * Pushes, drops and configures rigid bodies and compares their velocity and position with values
 * worked out by hand. The tests build on Shard, a small cube that floats unless told otherwise, so
 * what moves it is what the test did to it. SetVelocity and explosion impulses can be read back at
 * once, whereas forces, gravity and contacts need a scene step. Contacts are observed through
 * Recorder, for the order of messages, and FirstCollision, for the data of the first one.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Mass is left unset; the explosion figures below hold only for a mass of 1.
Rigidbody& Shard(Scene& s, const std::string& name, Vec3 pos, bool gravity = false) {
    GameObject& go = Box(s, name, pos, {0.2f, 0.2f, 0.2f});
    auto& rb = go.AddComponent<Rigidbody>();
    rb.useGravity = gravity;
    return rb;
}

TEST(Explosion, NearerShardsLeaveFasterAndShardsOutsideTheRadiusStay) {
    // Both modes must rank the speeds alike, but a Force acts only for the length of the step:
    // Near gets about 100 * 0.8 * 0.02 = 1.6 instead of 80.
    for (ForceMode mode : {ForceMode::Impulse, ForceMode::Force}) {
        Scene scene;
        Rigidbody& near = Shard(scene, "Near", {1, 0, 0});
        Rigidbody& far = Shard(scene, "Far", {-3, 0, 0});
        Rigidbody& outside = Shard(scene, "Outside", {0, 0, 6});
        for (Rigidbody* rb : {&near, &far, &outside}) rb->AddExplosionForce(100, {0, 0, 0}, 5, 0, mode);
        scene.Step(0.02f);
        EXPECT_GT(near.velocity().x, 0);
        EXPECT_LT(far.velocity().x, 0);
        EXPECT_GT(glm::length(near.velocity()), glm::length(far.velocity()) * 1.5f);
        EXPECT_GT(glm::length(far.velocity()), 0.1f);
        EXPECT_EQ(outside.velocity(), Vec3(0));
        EXPECT_NEAR(outside.transform().position().z, 6, 1e-6f);
        // Linear fall-off: strength (1 - d / r) over the mass.
        if (mode == ForceMode::Impulse) {
            // The distance runs to the cube's centre: 1 gives 80, whereas its nearest face at 0.9
            // would give 82 and fail.
            EXPECT_NEAR(near.velocity().x, 100 * (1 - 1.0f / 5), 1e-2f);
            EXPECT_NEAR(far.velocity().x, -100 * (1 - 3.0f / 5), 1e-2f);
        }
        EXPECT_NEAR(near.velocity().y, 0, 1e-4f);
    }
}

TEST(Explosion, TheUpwardsModifierLifts) {
    Scene scene;
    Rigidbody& level = Shard(scene, "Level", {2, 0, 0});
    Rigidbody& lifted = Shard(scene, "Lifted", {0, 0, 2});
    // Distance and strength are the same for both, so only the modifier of 1.5 sets them apart.
    level.AddExplosionForce(10, {0, 0, 0}, 5, 0, ForceMode::Impulse);
    lifted.AddExplosionForce(10, {0, 0, 0}, 5, 1.5f, ForceMode::Impulse);
    EXPECT_NEAR(level.velocity().y, 0, 1e-5f);
    EXPECT_GT(lifted.velocity().y, 0.5f * lifted.velocity().z);
    EXPECT_GT(lifted.velocity().z, 0);
}

// Each setting against a body that would otherwise move.
struct SettingCase {
    const char* name;
    // Runs before the first step, so the body already has the setting when act pushes it.
    void (*set)(Rigidbody&);
    void (*act)(Rigidbody&);
    bool (*ok)(const Rigidbody&);
};

// An impulse of 8 on a mass of 4 gives 2. A force of 100 on a mass of 2 gives 100 * 0.02 / 2 = 1
// from one step, where ten would give 10. Drag of 5 over 0.2 s leaves about 10 / e = 3.7, under
// the limit of 5. The frozen rows also require movement in a free direction, so a body that
// ignores everything fails.
const SettingCase kSettings[] = {
    {"gravity on: falls", [](Rigidbody& rb) { rb.useGravity = true; }, [](Rigidbody&) {},
     [](const Rigidbody& rb) { return rb.velocity().y < -0.9f && rb.transform().position().y < -0.2f; }},
    {"gravity off: stays", [](Rigidbody&) {}, [](Rigidbody&) {},
     [](const Rigidbody& rb) { return rb.velocity() == Vec3(0) && rb.transform().position().y == 0; }},
    {"velocity change is exact", [](Rigidbody&) {}, [](Rigidbody& rb) { rb.AddForce({3, 0, 0}, ForceMode::VelocityChange); },
     [](const Rigidbody& rb) { return std::abs(rb.velocity().x - 3) < 1e-4f; }},
    {"impulse divides by mass", [](Rigidbody& rb) { rb.mass = 4; }, [](Rigidbody& rb) { rb.AddForce({8, 0, 0}, ForceMode::Impulse); },
     [](const Rigidbody& rb) { return std::abs(rb.velocity().x - 2) < 1e-4f; }},
    {"force acts one step", [](Rigidbody& rb) { rb.mass = 2; }, [](Rigidbody& rb) { rb.AddForce({100, 0, 0}); },
     [](const Rigidbody& rb) { return std::abs(rb.velocity().x - 100 * 0.02f / 2) < 1e-3f; }},
    {"drag slows", [](Rigidbody& rb) { rb.drag = 5; }, [](Rigidbody& rb) { rb.SetVelocity({10, 0, 0}); },
     [](const Rigidbody& rb) { return rb.velocity().x < 10 * 0.5f && rb.velocity().x > 0; }},
    {"frozen x ignores pushes", [](Rigidbody& rb) { rb.constraints = RigidbodyConstraints::FreezePositionX; },
     [](Rigidbody& rb) { rb.AddForce({5, 5, 0}, ForceMode::VelocityChange); },
     [](const Rigidbody& rb) { return rb.transform().position().x == 0 && rb.transform().position().y > 0; }},
    {"frozen rotation does not spin", [](Rigidbody& rb) { rb.constraints = RigidbodyConstraints::FreezeRotation; },
     [](Rigidbody& rb) { rb.AddForceAtPosition({0, 10, 0}, rb.transform().position() + Vec3(0.1f, 0, 0), ForceMode::Impulse); },
     [](const Rigidbody& rb) { return glm::length(rb.angularVelocity()) < 1e-5f && rb.velocity().y > 1; }},
    {"off-centre impulse spins", [](Rigidbody&) {},
     [](Rigidbody& rb) { rb.AddForceAtPosition({0, 10, 0}, rb.transform().position() + Vec3(0.1f, 0, 0), ForceMode::Impulse); },
     [](const Rigidbody& rb) { return rb.angularVelocity().z > 1; }},
    {"torque spins", [](Rigidbody&) {}, [](Rigidbody& rb) { rb.AddTorque({0, 2, 0}, ForceMode::VelocityChange); },
     [](const Rigidbody& rb) { return std::abs(rb.angularVelocity().y - 2) < 0.1f; }},
    {"kinematic ignores forces", [](Rigidbody& rb) { rb.isKinematic = true; rb.useGravity = true; },
     [](Rigidbody& rb) { rb.AddForce({5, 0, 0}, ForceMode::VelocityChange); },
     [](const Rigidbody& rb) { return rb.transform().position() == Vec3(0); }},
};

TEST(RigidbodySettings, EachSettingDoesWhatItSays) {
    for (const SettingCase& sc : kSettings) {
        Scene scene;
        Rigidbody& rb = Shard(scene, "Shard", {0, 0, 0});
        sc.set(rb);
        scene.Step(0.02f);  // settings reach the body
        sc.act(rb);
        for (int i = 0; i < 10; ++i) scene.Step(0.02f);
        EXPECT_TRUE(sc.ok(rb)) << sc.name << ": v " << rb.velocity().x << "," << rb.velocity().y << " w "
                               << rb.angularVelocity().z << " p " << rb.transform().position().x << ","
                               << rb.transform().position().y;
    }
}

// Keeps the first collision it is told of.
class FirstCollision : public Component {
    ENGINE_COMPONENT(FirstCollision)
public:
    bool got = false;
    Collision first;

protected:
    void OnCollisionEnter(const Collision& c) override {
        // Later contacts may be softer, and would overwrite the speed of impact the test checks.
        if (got) return;
        got = true;
        first = c;
    }
};

TEST(RigidbodyContacts, AFallingShardCollidesOnceAndRests) {
    Scene scene;
    GameObject& ground = Box(scene, "Ground", {0, -0.5f, 0}, {10, 1, 10});
    auto& groundLog = ground.AddComponent<Recorder>();
    auto& groundHit = ground.AddComponent<FirstCollision>();
    Rigidbody& shard = Shard(scene, "Shard", {0, 1, 0}, true);
    auto& shardLog = shard.gameObject().AddComponent<Recorder>();
    auto& shardHit = shard.gameObject().AddComponent<FirstCollision>();
    for (int i = 0; i < 150; ++i) scene.Step(0.02f);
    // Exactly one message in 3 s: neither a bounce nor the resting contact may report a second
    // collision.
    EXPECT_EQ(shardLog.log, (std::vector<std::string>{"collide Ground"}));
    EXPECT_EQ(groundLog.log, (std::vector<std::string>{"collide Shard"}));
    EXPECT_NEAR(shard.transform().position().y, 0.1f, 0.02f);
    // Each side sees the other, normals pointing at itself, and the speed of impact.
    ASSERT_TRUE(shardHit.got && groundHit.got);
    EXPECT_EQ(shardHit.first.collider, ground.GetComponent<BoxCollider>());
    // The ground has a collider but no Rigidbody, so the shard is given a null body while the
    // collider is still set.
    EXPECT_EQ(shardHit.first.rigidbody, nullptr);
    EXPECT_EQ(groundHit.first.rigidbody, &shard);
    ASSERT_FALSE(shardHit.first.contacts.empty());
    EXPECT_GT(shardHit.first.contacts[0].normal.y, 0.9f);
    EXPECT_LT(groundHit.first.contacts[0].normal.y, -0.9f);
    EXPECT_NEAR(shardHit.first.contacts[0].point.y, 0, 0.05f);
    // The sign shows the order of subtraction: the receiver's velocity minus the other's, so
    // negative for the falling shard and positive for the ground. A fall of 0.9 gives roughly 4.2,
    // which leaves slack over 3.
    EXPECT_LT(shardHit.first.relativeVelocity.y, -3);  // about sqrt(2 g 0.9)
    EXPECT_GT(groundHit.first.relativeVelocity.y, 3);
}

TEST(RigidbodyContacts, AKinematicBodyMovedByItsTransformPushesShards) {
    Scene scene;
    GameObject& paddle = Box(scene, "Paddle", {-2, 0, 0}, {0.5f, 1, 1});
    paddle.AddComponent<Rigidbody>().isKinematic = true;
    paddle.AddComponent<Mover>().velocity = {5, 0, 0};
    Rigidbody& shard = Shard(scene, "Shard", {0, 0, 0});
    auto& log = shard.gameObject().AddComponent<Recorder>();
    // The gap is 1.75 - 0.1 = 1.65, crossed in 0.33 s at speed 5; the rest of the 0.6 s carries
    // the shard beyond 0.5.
    for (int i = 0; i < 30; ++i) scene.Step(0.02f);
    EXPECT_GT(shard.transform().position().x, 0.5f);
    EXPECT_EQ(log.Count("collide Paddle"), 1);
}

// The scene runs one physics step per 0.02 s of frame time, several in a slow
// frame, and no more than its maximum delta (a third of a second) allows.
TEST(FixedSteps, FollowTheScenesClockUpToItsCap) {
    Scene scene;
    Rigidbody& rb = Shard(scene, "Shard", {0, 0, 0});
    // At speed 1 the distance moved equals the simulated seconds, so advance reads as time.
    rb.SetVelocity({1, 0, 0});
    // The rows share one scene and depend on this order: the first 0.01 is too short for a step
    // and moves nothing, the second completes it. The 2 s frame is capped at 1/3 s, which holds 16
    // whole steps or 0.32, so its tolerance is just over one step.
    const struct {
        float frame;
        float advance;
        float tolerance;
    } cases[] = {{0.02f, 0.02f, 1e-3f}, {0.01f, 0.0f, 1e-3f}, {0.01f, 0.02f, 1e-3f},
                 {0.1f, 0.1f, 1e-3f}, {2.0f, 1.0f / 3, 0.021f}};
    for (const auto& c : cases) {
        float before = rb.transform().position().x;
        scene.Step(c.frame);
        EXPECT_NEAR(rb.transform().position().x - before, c.advance, c.tolerance) << "frame " << c.frame;
    }
}

TEST(RigidbodyLifecycle, VelocitySurvivesDisablingTheBody) {
    Scene scene;
    Rigidbody& rb = Shard(scene, "Shard", {0, 0, 0});
    rb.SetVelocity({1, 2, 3});
    // No step has run yet, so a velocity that was only set must survive both switches and still
    // drive the next step: 3 * 0.02 = 0.06 in z.
    rb.SetEnabled(false);
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
    rb.SetEnabled(true);
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
    scene.Step(0.02f);
    EXPECT_NEAR(rb.transform().position().z, 3 * 0.02f, 1e-4f);
}

}  // namespace
}  // namespace physics_test
