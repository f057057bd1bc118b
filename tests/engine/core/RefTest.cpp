// Ref<T> must say when its object is gone: the game asks "is the cell's child
// still there" that way, and a dangling pointer there is a crash.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Scene.h"

namespace engine::testing {
namespace {

TEST(Ref, ReadsNullOnlyAfterTheEndOfTheFrame) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& go = scene.CreateGameObject("Item");
    auto& rec = AddRecorder(go, j, "i");
    Ref<GameObject> object = go;
    Ref<Recorder> component = rec;

    scene.Destroy(go);
    EXPECT_TRUE(object) << "still reachable until the end of the frame";
    EXPECT_FALSE(object.IsAlive()) << "but already marked";
    EXPECT_TRUE(object->IsDestroyed());

    scene.Step(0.02f);
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(component.Get(), nullptr) << "components go with their object";
    EXPECT_FALSE(object.IsAlive());
}

TEST(Ref, DestroyingAParentFreesTheSubtree) {
    Scene scene;
    auto& parent = scene.CreateGameObject("Cell");
    auto& child = scene.CreateGameObject("Item", &parent.transform());
    Ref<GameObject> childRef = child;
    scene.Destroy(parent);
    scene.Step(0.02f);
    EXPECT_FALSE(childRef);
}

TEST(Ref, DestroyingOnlyAComponentKeepsItsObject) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& go = scene.CreateGameObject("Item");
    Ref<Recorder> component = AddRecorder(go, j, "i");
    Ref<GameObject> object = go;
    scene.Destroy(*component);
    scene.Step(0.02f);
    EXPECT_FALSE(component);
    EXPECT_TRUE(object);
    EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
}

TEST(Ref, CopiesAndConversionsShareLiveness) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& go = scene.CreateGameObject("Item");
    Ref<Recorder> derived = AddRecorder(go, j, "i");
    Ref<Component> base = derived;
    Ref<Recorder> copy = derived;
    EXPECT_TRUE(base == derived.Get());
    scene.Destroy(go);
    scene.Step(0.02f);
    EXPECT_FALSE(base);
    EXPECT_FALSE(copy);
}

TEST(Ref, SceneTeardownLeavesRefsNull) {
    Ref<GameObject> survivor;
    {
        Scene scene;
        survivor = scene.CreateGameObject("Temp");
        EXPECT_TRUE(survivor);
    }
    EXPECT_FALSE(survivor);
}

}  // namespace
}  // namespace engine::testing
