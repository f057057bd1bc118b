// Objects kept across scene loads: their whole tree stays when the others are
// unloaded; the templates stay too.
#include <gtest/gtest.h>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace {

TEST(SceneLoad, UnloadingKeepsTheTreesMarkedToPersistAndTheTemplates) {
    engine::Scene scene;
    engine::GameObject& kept = scene.CreateGameObject("Kept");
    engine::GameObject& child = scene.CreateGameObject("Child", &kept.transform());
    engine::GameObject& other = scene.CreateGameObject("Other");
    engine::GameObject& marksItsRoot = scene.CreateGameObject("Leaf", &other.transform());
    engine::GameObject& prefab = scene.CreateGameObject("Prefab", &scene.Templates().transform());
    scene.DontDestroyOnLoad(child);  // a child's mark keeps its root
    EXPECT_TRUE(scene.IsKeptAcrossLoads(kept));
    EXPECT_FALSE(scene.IsKeptAcrossLoads(marksItsRoot));

    engine::Ref<engine::GameObject> keptRef(&kept), childRef(&child), otherRef(&other),
        prefabRef(&prefab);
    scene.UnloadObjects();
    scene.Step(1.0f / 60);
    EXPECT_TRUE(keptRef.Get());
    EXPECT_TRUE(childRef.Get());
    EXPECT_FALSE(otherRef.Get());
    EXPECT_TRUE(prefabRef.Get());
}

}  // namespace
