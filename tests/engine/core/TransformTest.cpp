// Transforms: world and local poses, re-parenting, and the math conventions
// (left-handed, y up, Euler z-x-y in degrees) the game's data is written in.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine::testing {
namespace {

// Compares two vectors axis by axis within a tolerance, since poses that go through rotations
// carry rounding errors. The transform tests build a small hierarchy, set some poses and read back
// the world or local values that follow from them. The Euler round trip and the plane table work
// on plain math values and need no scene.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, ChildWorldPoseFollowsParent) {
    Scene scene;
    auto& parent = scene.CreateGameObject("P");
    auto& child = scene.CreateGameObject("C", &parent.transform());
    parent.transform().SetPosition({1, 2, 3});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    // The parent's scale makes the offset (0, 0, 2), its yaw turns that into (2, 0, 0), and its
    // position brings it to (3, 2, 3). The inverse at the end must undo all three steps.
    child.transform().SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z into +x (left-handed, y up).
    ExpectNear(child.transform().position(), {3, 2, 3});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    ExpectNear(parent.transform().InverseTransformPoint(child.transform().position()), {0, 0, 1});
}

TEST(Transform, ReparentingKeepsWorldPoseUnlessAskedNotTo) {
    Scene scene;
    auto& a = scene.CreateGameObject("A");
    auto& b = scene.CreateGameObject("B");
    auto& item = scene.CreateGameObject("Item");
    a.transform().SetPosition({10, 0, 0});
    b.transform().SetPosition({0, 5, 0});
    item.transform().SetPosition({1, 1, 1});

    // Without a second argument the world position stays, so the local one becomes (1 - 10, 1, 1)
    // = (-9, 1, 1).
    item.transform().SetParent(&a.transform());
    ExpectNear(item.transform().position(), {1, 1, 1});
    ExpectNear(item.transform().localPosition(), {-9, 1, 1});

    // With false the local position stays instead, and the item jumps in the world: (-9, 1, 1)
    // under B at (0, 5, 0) gives (-9, 6, 1).
    item.transform().SetParent(&b.transform(), false);
    ExpectNear(item.transform().localPosition(), {-9, 1, 1});
    ExpectNear(item.transform().position(), {-9, 6, 1});
    EXPECT_EQ(a.transform().childCount(), 0);
    EXPECT_EQ(b.transform().childCount(), 1);
}

TEST(Transform, FindByPathAndSiblingOrder) {
    Scene scene;
    auto& root = scene.CreateGameObject("Sword");
    auto& model = scene.CreateGameObject("Model", &root.transform());
    scene.CreateGameObject("Blade", &model.transform());
    auto& hilt = scene.CreateGameObject("Hilt", &model.transform());
    ASSERT_NE(root.transform().Find("Model/Hilt"), nullptr);
    EXPECT_EQ(root.transform().Find("Model/Hilt"), &hilt.transform());
    EXPECT_EQ(root.transform().Find("Model/Nope"), nullptr);
    // Hilt was made after Blade, so it must overtake a sibling to become child 0.
    hilt.transform().SetAsFirstSibling();
    EXPECT_EQ(model.transform().GetChild(0), &hilt.transform());
}

TEST(Transform, EulerRoundTripsAndVersionChangesOnMove) {
    const Vec3 angles[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 350}, {80, 0, 0}};
    for (Vec3 e : angles) {
        Quat q = math::Euler(e);
        Quat back = math::Euler(math::ToEuler(q));
        // Rotations are compared, not angles, because different angles such as 350 and -10 can
        // mean the same turn. q and -q are also the same rotation, hence the absolute value of the
        // dot product, which is 1 for a match.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    Scene scene;
    auto& go = scene.CreateGameObject("Moved");
    // Only a difference is tested, not by how much the version changes.
    auto v = go.transform().Version();
    go.transform().SetPosition({0, 1, 0});
    EXPECT_NE(go.transform().Version(), v);
}

TEST(Math, PlaneRaycastTable) {
    // A horizontal plane at height 2 facing up: a ray falling from height 5 meets it after 3
    // units, and one going up has it 3 units behind, thus -3.
    const Plane ground({0, 1, 0}, {0, 2, 0});
    struct Case {
        Ray ray;
        bool hit;
        float enter;
    } cases[] = {
        {{{0, 5, 0}, {0, -1, 0}}, true, 3},
        {{{0, 5, 0}, {0, 1, 0}}, false, -3},
        {{{0, 5, 0}, {1, 0, 0}}, false, 0},  // parallel
    };
    for (const Case& c : cases) {
        // A start value that no case expects, so the comparison shows that enter is written on a
        // miss as well.
        float enter = 99;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
    }
}

}  // namespace
}  // namespace engine::testing
