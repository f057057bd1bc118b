#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// A thin trigger block in the path of a falling item: every speed the game
// reaches, and a spread of start heights so the item meets the block at every
// phase of the fixed step, must give exactly one enter and one exit.
enum class MovedBy { Transform, KinematicBody, DynamicBody };
struct FallCase {
    float speed;
    MovedBy mover;  // moved by its transform (with or without a kinematic body) or by the simulation
};

class FallThroughThinBlock : public ::testing::TestWithParam<FallCase> {};

std::string FallCaseName(const ::testing::TestParamInfo<FallCase>& info) {
    static const char* const kKinds[] = {"_transform", "_kinematicBody", "_dynamicBody"};
    return "speed" + std::to_string(static_cast<int>(info.param.speed)) + kKinds[static_cast<int>(info.param.mover)];
}

TEST_P(FallThroughThinBlock, GivesExactlyOneEnterAndOneExit) {
    const FallCase fc = GetParam();
    for (int phase = 0; phase < 12; ++phase) {
        Scene scene;
        GameObject& block = Box(scene, "Block", {0, 0, 0}, {1, 0.05f, 1}, true);
        auto& blockLog = block.AddComponent<Recorder>();
        GameObject& item = scene.CreateGameObject("Item");
        item.transform().SetPosition({0, 2.0f + 0.37f * static_cast<float>(phase) * fc.speed / 60.0f, 0});
        auto& sphere = item.AddComponent<SphereCollider>();
        sphere.radius = 0.1f;
        sphere.isTrigger = true;
        if (fc.mover == MovedBy::DynamicBody) {
            auto& rb = item.AddComponent<Rigidbody>();
            rb.useGravity = false;
            rb.SetVelocity({0, -fc.speed, 0});
        } else {
            if (fc.mover == MovedBy::KinematicBody) item.AddComponent<Rigidbody>().isKinematic = true;
            item.AddComponent<Mover>().velocity = {0, -fc.speed, 0};
        }
        auto& itemLog = item.AddComponent<Recorder>();

        const float fallTime = (4.0f + 0.37f * 12 * fc.speed / 60.0f) / fc.speed;
        for (int frame = 0; frame * (1.0f / 60) < fallTime + 0.1f; ++frame) scene.Step(1.0f / 60);

        ASSERT_LT(item.transform().position().y, -1.0f);
        EXPECT_EQ(blockLog.Count("enter Item"), 1) << "speed " << fc.speed << " phase " << phase;
        EXPECT_EQ(itemLog.Count("enter Block"), 1) << "speed " << fc.speed << " phase " << phase;
        EXPECT_EQ(blockLog.Count("exit Item"), 1) << "speed " << fc.speed << " phase " << phase;
        ASSERT_FALSE(blockLog.log.empty());
        EXPECT_EQ(blockLog.log.front(), "enter Item");
        EXPECT_EQ(blockLog.log.back(), "exit Item");
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, FallThroughThinBlock,
                         ::testing::Values(FallCase{5, MovedBy::Transform}, FallCase{20, MovedBy::Transform},
                                           FallCase{60, MovedBy::Transform}, FallCase{150, MovedBy::Transform},
                                           FallCase{150, MovedBy::KinematicBody}, FallCase{5, MovedBy::DynamicBody},
                                           FallCase{150, MovedBy::DynamicBody}),
                         FallCaseName);

// Two thin blocks crossed within one fixed step: enters arrive in the order
// the item meets them, whichever block was made first.
TEST(TriggerOrder, BlocksCrossedInOneStepEnterInTheOrderMet) {
    for (float dir : {-1.0f, 1.0f}) {
        Scene scene;
        Box(scene, "Lower", {0, -0.3f, 0}, {1, 0.05f, 1}, true);
        Box(scene, "Upper", {0, 0.3f, 0}, {1, 0.05f, 1}, true);
        GameObject& item = Ball(scene, "Item", {0, -dir * 1.5f, 0}, 0.1f, true);
        auto& log = item.AddComponent<Recorder>();
        scene.Step(0.02f);
        item.transform().SetPosition({0, dir * 1.5f, 0});
        scene.Step(0.02f);
        std::vector<std::string> expected = dir < 0 ? std::vector<std::string>{"enter Upper", "enter Lower"}
                                                    : std::vector<std::string>{"enter Lower", "enter Upper"};
        EXPECT_EQ(log.log, expected) << "direction " << dir;
    }
}

TEST(TriggerLifecycle, RestingInsideStaysAndLeavingExits) {
    Scene scene;
    GameObject& zone = Box(scene, "Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.AddComponent<Recorder>();
    GameObject& item = Ball(scene, "Item", {5, 0, 0}, 0.2f);
    item.AddComponent<Mover>();
    scene.Step(0.02f);
    item.transform().SetPosition({0, 0, 0});
    for (int i = 0; i < 3; ++i) scene.Step(0.02f);
    item.transform().SetPosition({5, 0, 0});
    scene.Step(0.02f);
    scene.Step(0.02f);
    EXPECT_EQ(zoneLog.log, (std::vector<std::string>{"enter Item", "stay Item", "stay Item", "exit Item"}));
}

// Neither side moves: the ball starts inside the zone and rests there, with a
// kinematic body (as game items carry) or none.
TEST(TriggerLifecycle, ABallRestingInATriggerWithNoMoverStaysInside) {
    for (int body : {0, 1, 2}) {
        SCOPED_TRACE(body);
        Scene scene;
        GameObject& zone = Box(scene, "Zone", {0, 0, 0}, {2, 2, 2}, true);
        auto& zoneLog = zone.AddComponent<Recorder>();
        GameObject& ball = Ball(scene, "Ball", {0, 0, 0}, 0.2f, body == 2);
        auto& rb = ball.AddComponent<Rigidbody>();
        rb.isKinematic = body != 1;
        rb.useGravity = false;
        for (int i = 0; i < 4; ++i) scene.Step(0.02f);
        EXPECT_EQ(zoneLog.log,
                  (std::vector<std::string>{"enter Ball", "stay Ball", "stay Ball", "stay Ball"}));
    }
}

// Put into the zone once by its transform, then left alone: in the later
// steps neither side moves, and the pair must stay known as touching.
TEST(TriggerLifecycle, ABallPlacedInATriggerAndLeftAloneStaysWithoutAnyMover) {
    for (bool ballIsTrigger : {false, true}) {
        SCOPED_TRACE(ballIsTrigger ? "trigger ball" : "solid ball");
        Scene scene;
        GameObject& zone = Box(scene, "Zone", {0, 0, 0}, {2, 2, 2}, true);
        auto& zoneLog = zone.AddComponent<Recorder>();
        GameObject& ball = Ball(scene, "Ball", {5, 0, 0}, 0.2f, ballIsTrigger);
        auto& ballLog = ball.AddComponent<Recorder>();
        scene.Step(0.02f);
        ball.transform().SetPosition({0, 0, 0});
        for (int i = 0; i < 4; ++i) scene.Step(0.02f);
        const std::vector<std::string> inside = {"enter Ball", "stay Ball", "stay Ball",
                                                 "stay Ball"};
        EXPECT_EQ(zoneLog.log, inside);
        EXPECT_EQ(ballLog.log,
                  (std::vector<std::string>{"enter Zone", "stay Zone", "stay Zone", "stay Zone"}));
    }
}

TEST(TriggerLifecycle, ABallSettlingOnAFloorInsideATriggerNeverLeavesIt) {
    Scene scene;
    GameObject& zone = Box(scene, "Zone", {0, 1, 0}, {4, 4, 4}, true);
    auto& zoneLog = zone.AddComponent<Recorder>();
    Box(scene, "Floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& ball = Ball(scene, "Ball", {0, 0.5f, 0}, 0.2f);
    ball.AddComponent<Rigidbody>();
    for (int i = 0; i < 300; ++i) scene.Step(0.02f);
    EXPECT_EQ(zoneLog.Count("enter Ball"), 1);
    EXPECT_EQ(zoneLog.Count("exit Ball"), 0);
    EXPECT_EQ(zoneLog.Count("stay Ball"), 299);
}

// What happens to the block before the item crosses it, within the same frame.
struct SkipCase {
    const char* name;
    int action;  // 0 nothing, 1 destroy block, 2 deactivate block, 3 disable its collider
    int expectedEnters;
};

class SkipsRemovedColliders : public ::testing::TestWithParam<SkipCase> {};

class ActOnBlock : public Component {
    ENGINE_COMPONENT(ActOnBlock)
public:
    GameObject* block = nullptr;
    int action = 0;
    bool armed = false;

protected:
    void FixedUpdate() override {
        if (!armed) return;
        armed = false;
        if (action == 1) scene().Destroy(*block);
        if (action == 2) block->SetActive(false);
        if (action == 3) block->GetComponent<BoxCollider>()->SetEnabled(false);
    }
};

TEST_P(SkipsRemovedColliders, BeforeTheItemCrosses) {
    const SkipCase sc = GetParam();
    Scene scene;
    GameObject& block = Box(scene, "Block", {0, 0, 0}, {1, 0.05f, 1}, true);
    auto& blockLog = block.AddComponent<Recorder>();
    GameObject& item = Ball(scene, "Item", {0, 1, 0}, 0.1f, true);
    auto& itemLog = item.AddComponent<Recorder>();
    auto& act = item.AddComponent<ActOnBlock>();
    act.block = &block;
    act.action = sc.action;
    scene.Step(0.02f);
    act.armed = true;
    item.transform().SetPosition({0, -1, 0});
    scene.Step(0.02f);
    scene.Step(0.02f);
    EXPECT_EQ(itemLog.Count("enter Block"), sc.expectedEnters) << sc.name;
    EXPECT_EQ(itemLog.Count("exit Block"), sc.expectedEnters) << sc.name;
    if (sc.action != 1) {
        EXPECT_EQ(blockLog.Count("enter Item"), sc.expectedEnters) << sc.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, SkipsRemovedColliders,
                         ::testing::Values(SkipCase{"untouched", 0, 1}, SkipCase{"destroyed", 1, 0},
                                           SkipCase{"deactivated", 2, 0}, SkipCase{"collider disabled", 3, 0}),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// Destroys an object from inside a contact message; counts into the test,
// since a destroyed object is freed at the end of the frame.
class DestroyOnEnter : public Component {
    ENGINE_COMPONENT(DestroyOnEnter)
public:
    bool destroyOther = false;
    int* enters = nullptr;

protected:
    void OnTriggerEnter(Collider& other) override {
        ++*enters;
        scene().Destroy(destroyOther ? static_cast<Object&>(other.gameObject()) : gameObject());
    }
};

TEST(TriggerCallbacks, DestroyingEitherObjectInsideItsCallbackIsSafe) {
    for (bool destroyOther : {false, true}) {
        Scene scene;
        std::vector<std::string> upperLog, lowerLog, itemLog;
        GameObject& upper = Box(scene, "Upper", {0, 0.3f, 0}, {1, 0.05f, 1}, true);
        GameObject& lower = Box(scene, "Lower", {0, -0.3f, 0}, {1, 0.05f, 1}, true);
        upper.AddComponent<Recorder>().mirror = &upperLog;
        lower.AddComponent<Recorder>().mirror = &lowerLog;
        GameObject& item = Ball(scene, "Item", {0, 1.5f, 0}, 0.1f, true);
        int enters = 0;
        auto& killer = item.AddComponent<DestroyOnEnter>();
        killer.destroyOther = destroyOther;
        killer.enters = &enters;
        item.AddComponent<Recorder>().mirror = &itemLog;  // after the killer: hears nothing once it is gone
        scene.Step(0.02f);
        item.transform().SetPosition({0, -1.5f, 0});
        scene.Step(0.02f);
        for (int i = 0; i < 3; ++i) scene.Step(0.02f);
        EXPECT_TRUE(itemLog.empty());
        if (destroyOther) {
            // Both blocks are met and destroyed; the item lives on.
            EXPECT_EQ(enters, 2);
            EXPECT_LE(upperLog.size(), 1u);
            EXPECT_LE(lowerLog.size(), 1u);
            EXPECT_EQ(scene.Find("Upper"), nullptr);
            EXPECT_EQ(scene.Find("Lower"), nullptr);
            EXPECT_NE(scene.Find("Item"), nullptr);
        } else {
            // The item is gone after its first enter: the lower block never hears
            // of it, and the upper one at most of that enter.
            EXPECT_EQ(enters, 1);
            EXPECT_LE(upperLog.size(), 1u);
            EXPECT_EQ(std::count(upperLog.begin(), upperLog.end(), "enter Item"),
                      static_cast<long>(upperLog.size()));
            EXPECT_TRUE(lowerLog.empty());
            EXPECT_EQ(scene.Find("Item"), nullptr);
        }
        EXPECT_EQ(scene.Service<PhysicsWorld>().TriggerPairCount(), 0u);
    }
}

TEST(TriggerCallbacks, StaticSceneryDoesNotReportToItself) {
    Scene scene;
    GameObject& a = Box(scene, "A", {0, 0, 0}, {1, 1, 1}, true);
    auto& log = a.AddComponent<Recorder>();
    Box(scene, "B", {0.5f, 0, 0}, {1, 1, 1});
    scene.Step(0.02f);
    scene.Step(0.02f);
    EXPECT_TRUE(log.log.empty());
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Templates never collide; their copies do, from where they were put: a copy
// moved in the frame it was made is not swept across the item on its way.
TEST(TriggerTemplates, CopiesCollideFromWhereTheyWerePut) {
    Scene scene;
    GameObject& block = scene.CreateGameObject("Block", &scene.Templates().transform());
    auto& box = block.AddComponent<BoxCollider>();
    box.size = {1, 0.05f, 1};
    box.isTrigger = true;
    block.AddComponent<Recorder>();
    GameObject& item = Ball(scene, "Item", {0, -0.75f, 0}, 0.1f, true);
    auto& log = item.AddComponent<Recorder>();
    scene.Step(0.02f);
    GameObject& copy = scene.Instantiate(block, {0, -0.5f, 0}, Quat(1, 0, 0, 0));
    copy.transform().SetPosition({0, -1, 0});
    EXPECT_EQ(scene.Service<PhysicsWorld>().ColliderCount(), 2u);
    scene.Step(0.02f);
    EXPECT_TRUE(log.log.empty());
    item.transform().SetPosition({0, -2, 0});
    scene.Step(0.02f);
    EXPECT_EQ(log.log, (std::vector<std::string>{"enter Block"}));
    EXPECT_EQ(copy.GetComponent<Recorder>()->log, (std::vector<std::string>{"enter Item"}));
    EXPECT_TRUE(block.GetComponent<Recorder>()->log.empty());
}

}  // namespace
}  // namespace physics_test
