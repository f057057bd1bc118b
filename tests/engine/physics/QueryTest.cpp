/*
 * Checks what casts and overlaps report against known geometry, then plane casts, collider bounds
 * and the handling of broken values. The Physics calls take no scene, so the tests that use them
 * keep a Scene alive around them. Box already syncs the world, which is why CastScene can be
 * queried without a step; a later move through the transform shows up only after scene.Step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace physics_test {
namespace {

// Three boxes on the z axis (half-depth 0.25) at z = 3, 5 and 7, on layers 8,
// 9 and 10, and a trigger at z = 2 on layer 11.
class CastScene : public ::testing::Test {
protected:
    Scene scene;
    void SetUp() override {
        Box(scene, "Near", {0, 0, 3}, {1, 1, 0.5f}, false, 8);
        Box(scene, "Middle", {0, 0, 5}, {1, 1, 0.5f}, false, 9);
        Box(scene, "Far", {0, 0, 7}, {1, 1, 0.5f}, false, 10);
        Box(scene, "Zone", {0, 0, 2}, {1, 1, 0.5f}, true, 11);
    }
};

// One row feeds both the sphere and the ray test, so it holds the face position and each test
// works out its own distance.
struct MaskCase {
    int mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // nullptr: no hit
    float frontZ;          // z of the face hit
};

// UseGlobal gives the same result as Collide here, so the global setting in force counts triggers.
// The two-layer mask must skip Near although it is closer, and layer 3 holds no box.
const MaskCase kMaskCases[] = {
    {Physics::kAllLayers, QueryTriggerInteraction::Ignore, "Near", 2.75f},
    {Physics::kAllLayers, QueryTriggerInteraction::Collide, "Zone", 1.75f},
    {Physics::kAllLayers, QueryTriggerInteraction::UseGlobal, "Zone", 1.75f},
    {(1 << 9) | (1 << 10), QueryTriggerInteraction::UseGlobal, "Middle", 4.75f},
    {1 << 10, QueryTriggerInteraction::UseGlobal, "Far", 6.75f},
    {1 << 3, QueryTriggerInteraction::UseGlobal, nullptr, 0},
};

TEST_F(CastScene, SphereCastPicksTheNearestTargetTheMaskAllows) {
    for (const MaskCase& mc : kMaskCases) {
        RaycastHit hit;
        bool got = Physics::SphereCast(Ray{{0, 0, 0}, {0, 0, 1}}, 0.5f, hit, 100, mc.mask, mc.triggers);
        ASSERT_EQ(got, mc.expected != nullptr) << "mask " << mc.mask;
        if (!got) continue;
        EXPECT_EQ(hit.gameObject()->name, mc.expected);
        // The distance is how far the sphere's centre travels before its surface touches: 2.75 -
        // 0.5 = 2.25 for Near, while the hit point lies on the face itself.
        EXPECT_NEAR(hit.distance, mc.frontZ - 0.5f, 1e-3f);
        EXPECT_NEAR(hit.point.z, mc.frontZ, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
}

TEST_F(CastScene, RaycastPicksTheNearestTargetTheMaskAllows) {
    for (const MaskCase& mc : kMaskCases) {
        RaycastHit hit;
        bool got = Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100, mc.mask, mc.triggers);
        ASSERT_EQ(got, mc.expected != nullptr) << "mask " << mc.mask;
        if (!got) continue;
        EXPECT_EQ(hit.gameObject()->name, mc.expected);
        EXPECT_NEAR(hit.distance, mc.frontZ, 1e-3f);
    }
}

TEST_F(CastScene, MaximumDistanceEndsTheCast) {
    RaycastHit hit;
    // Layer 11 is left out, since the trigger's face at 1.75 would otherwise be met before Near.
    int solids = (1 << 8) | (1 << 9) | (1 << 10);
    // The sphere touches Near after 2.25, between the two limits tried; the ray needs 2.75 and
    // gets 2.7.
    EXPECT_FALSE(Physics::SphereCast(Ray{{0, 0, 0}, {0, 0, 1}}, 0.5f, hit, 2.2f, solids));
    EXPECT_TRUE(Physics::SphereCast(Ray{{0, 0, 0}, {0, 0, 1}}, 0.5f, hit, 2.3f, solids));
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 2.7f, solids));
    // Degenerate input counts as a miss: a length of zero here, a zero direction below.
    EXPECT_FALSE(Physics::SphereCast(Ray{{0, 0, 0}, {0, 0, 1}}, 0.5f, hit, 0, solids));
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 0}}, hit, 100, solids));
}

TEST_F(CastScene, AllHitsComeNearestFirst) {
    // Keeps the order of the hits, since that order is what is tested.
    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.gameObject()->name);
        return out;
    };
    const std::vector<std::string> all{"Zone", "Near", "Middle", "Far"};
    auto sweeps = Physics::SphereCastAll(Ray{{0, 0, 0}, {0, 0, 1}}, 0.25f, 100, Physics::kAllLayers);
    EXPECT_EQ(names(sweeps), all);
    auto rays = Physics::RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}}, 100, Physics::kAllLayers);
    EXPECT_EQ(names(rays), all);
    for (std::size_t i = 1; i < rays.size(); ++i) EXPECT_LT(rays[i - 1].distance, rays[i].distance);
    // Cast backwards from beyond the far box.
    auto back = Physics::RaycastAll(Ray{{0, 0, 10}, {0, 0, -1}}, 100, (1 << 8) | (1 << 10));
    // From z = 10 the back faces are met: Far at 7.25 after 2.75, Near at 3.25 after 6.75.
    // Middle's layer is not in the mask.
    EXPECT_EQ(names(back), (std::vector<std::string>{"Far", "Near"}));
}

TEST_F(CastScene, OverlapSphereFindsWhatItTouches) {
    auto names = [](std::vector<Collider*> found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().name);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Near ends at 3.25 and Middle begins at 4.75, each 0.75 from the centre: a radius of 1
    // reaches both and 0.5 neither.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4}, 1.0f)), (std::vector<std::string>{"Middle", "Near"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4}, 0.5f)), (std::vector<std::string>{}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4}, 1.0f, 1 << 9)), (std::vector<std::string>{"Middle"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 0.1f, Physics::kAllLayers, QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{}));
}

TEST_F(CastScene, LayerChangesAndInactiveObjectsAreSeenAtOnce) {
    RaycastHit hit;
    GameObject* near = scene.Find("Near");
    // Near now shares layer 9 with Middle, so one mask serves all three casts and the hit tells
    // whether Near takes part. No step runs between the changes and the queries.
    near->layer = 9;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100, 1 << 9));
    EXPECT_EQ(hit.gameObject(), near);
    near->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100, 1 << 9));
    EXPECT_EQ(hit.gameObject()->name, "Middle");
    near->SetActive(true);
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100, 1 << 9));
    EXPECT_EQ(hit.gameObject(), near);
}

TEST_F(CastScene, MovedCollidersAreFoundWhereTheyAreAfterAStep) {
    GameObject* far = scene.Find("Far");
    // Puts the front face at 1 - 0.25 = 0.75, but queries keep the old 6.75 until the step.
    far->transform().SetPosition({0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100, 1 << 10));
    EXPECT_NEAR(hit.distance, 6.75f, 1e-3f);  // not synced yet
    scene.Step(0.02f);
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100, 1 << 10));
    EXPECT_NEAR(hit.distance, 0.75f, 1e-3f);
}

// Plane casts need no world: the distance along the ray, or false when the
// ray runs parallel to the plane or away from it.
TEST(PlaneCasts, DistanceAlongTheRayOrNone) {
    struct Case {
        Ray ray;
        bool hit;
        float enter;
    };
    // Normal first, then a point on the plane: this is y = 2, so a ray from y = 5 straight down
    // travels 3.
    const Plane ground(Vec3(0, 1, 0), Vec3(0, 2, 0));
    const Case cases[] = {
        {Ray{{0, 5, 0}, {0, -1, 0}}, true, 3},
        {Ray{{1, 5, 1}, glm::normalize(Vec3(1, -1, 0))}, true, 3 * std::sqrt(2.0f)},
        {Ray{{0, 5, 0}, {0, 1, 0}}, false, -3},
        {Ray{{0, 5, 0}, {1, 0, 0}}, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the check below proves that enter is written on a
        // miss too: -3 when pointing away, 0 when parallel.
        float enter = 99;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-4f);
    }
}

TEST(Colliders, BoundsFollowShapeCentreAndScale) {
    Scene scene;
    GameObject& go = scene.CreateGameObject("Shape");
    go.transform().SetPosition({1, 2, 3});
    go.transform().SetLocalScale({2, 2, 2});
    auto& box = go.AddComponent<BoxCollider>();
    box.size = {1, 2, 3};
    box.center = {0, 1, 0};
    scene.Step(0.02f);
    Aabb b = box.bounds();
    // The centre offset is scaled as well: 2 + 1 * 2 = 4. The sizes double from 1, 2, 3 to 2, 4,
    // 6.
    EXPECT_NEAR(b.center().y, 4, 1e-4f);
    EXPECT_NEAR(b.size().x, 2, 1e-4f);
    EXPECT_NEAR(b.size().y, 4, 1e-4f);
    EXPECT_NEAR(b.size().z, 6, 1e-4f);
    auto& fitted = scene.CreateGameObject("Fitted").AddComponent<MeshBoundsCollider>();
    fitted.FitBounds({-1, 0, -1}, {1, 3, 1});
    scene.Step(0.02f);
    EXPECT_NEAR(fitted.bounds().min.y, 0, 1e-4f);
    EXPECT_NEAR(fitted.bounds().max.y, 3, 1e-4f);
    // x is clamped from 5 to the face at 1; y and z already lie inside.
    EXPECT_NEAR(glm::length(fitted.ClosestPoint({5, 1, 0}) - Vec3(1, 1, 0)), 0, 1e-4f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Broken numbers in a collider or body are reported once, by object and
// field, and the world carries on with a safe value.
TEST(BadInput, IsReportedOnceAndReplacedBySafeValues) {
    struct Case {
        const char* expect;
        void (*make)(GameObject&);
        bool staysAtTheOrigin = true;
    };
    const Case cases[] = {
        {"CapsuleCollider on 'Odd': direction 5", [](GameObject& go) { go.AddComponent<CapsuleCollider>().direction = 5; }},
        {"BoxCollider on 'Odd': its size is not a finite number",
         [](GameObject& go) { go.AddComponent<BoxCollider>().size = {1, std::nanf(""), 1}; }},
        {"Rigidbody on 'Odd': mass 0 must be above 0",
         [](GameObject& go) {
             go.AddComponent<SphereCollider>();
             auto& rb = go.AddComponent<Rigidbody>();
             rb.mass = 0;
             rb.useGravity = false;
             // Dividing this impulse by a mass of 0 would give an infinite velocity, which the
             // isfinite check below would catch once it reached the position.
             rb.AddForce({1, 0, 0}, ForceMode::Impulse);
         },
         false},
    };
    for (const Case& c : cases) {
        // Declared before the scene, so it exists when the scene is made and is destroyed after
        // it.
        LogCapture log;
        Scene scene;
        GameObject& go = scene.CreateGameObject("Odd");
        c.make(go);
        // Several steps, so a message repeated per step would push the count above 1.
        for (int i = 0; i < 5; ++i) scene.Step(0.02f);
        EXPECT_EQ(log.Count(c.expect), 1u) << c.expect;
        Vec3 p = go.transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.expect;
        RaycastHit hit;
        if (c.staysAtTheOrigin) {
            EXPECT_TRUE(Physics::Raycast(Ray{{0, 0, -10}, {0, 0, 1}}, hit, 100)) << c.expect;
        }
    }
}

}  // namespace
}  // namespace physics_test
