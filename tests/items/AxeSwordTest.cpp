// The two weapon kinds: the swing into the falling pose and the vanish on death.
#include <gtest/gtest.h>

#include "ItemsFixture.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "items/Sword.h"

namespace itemstest {
namespace {

using engine::Vec3;

// Swings are checked on the model's local transform, separate from the item's own fall, and an
// item counts as swung once InFallingPose holds.
class AxeSwordTest : public ItemsFixture {
protected:
    // A sword whose children are tagged as given ("ItemModel" or not).
    Sword& MakeSword(const std::vector<std::string>& childTags,
                     std::vector<engine::GameObject*>* children = nullptr) {
        // The sword is built while its object is inactive and switched on last, so whatever Sword
        // does on activation already finds the tagged children, the fall settings and the level.
        engine::GameObject& go = scene.CreateGameObject("Sword");
        go.transform().SetPosition({0, 50, 0});
        go.SetActive(false);
        for (std::size_t i = 0; i < childTags.size(); ++i) {
            engine::GameObject& child =
                scene.CreateGameObject("Child " + std::to_string(i), &go.transform());
            child.tag = childTags[i];
            child.AddComponent<engine::MeshRenderer>();
            if (children) children->push_back(&child);
        }
        Sword& sword = go.AddComponent<Sword>();
        sword.fallRotation = {0, 0, 90};
        sword.fallSpeed = 10;
        SetField(sword, "level", 10);
        go.SetActive(true);
        return sword;
    }
    // The pose is 0.7 along local z with a 90 degree turn about z, the turn MakeSword sets.
    // DeltaAngle compares the angles around the circle, so a reading of -270 passes as 90.
    static bool InFallingPose(const engine::Transform& t) {
        return glm::length(t.localPosition() - Vec3(0, 0, 0.7f)) < 1e-4f &&
               std::abs(engine::math::DeltaAngle(t.localEulerAngles().z, 90)) < 0.01f;
    }
};

TEST_F(AxeSwordTest, TheSwingStartsAFifthOfASecondIntoTheFallAndLastsThreeTenths) {
    Axe& axe = MakeItem(10, {0, 50, 0});
    engine::Transform& model = axe.model->transform();
    Frames(1);
    axe.StartFall();
    Frames(10);
    EXPECT_EQ(model.localPosition(), Vec3(0));
    Frames(5);
    // Fifteen frames into the fall the model has left its rest position but not arrived, which
    // rules out a swing that jumps straight to its end.
    EXPECT_GT(model.localPosition().z, 0);
    EXPECT_FALSE(InFallingPose(model));
    Frames(11);
    EXPECT_TRUE(InFallingPose(model));
}

TEST_F(AxeSwordTest, ASwordSwingsItsLastChildTaggedItemModel) {
    std::vector<engine::GameObject*> children;
    Sword& sword = MakeSword({"ItemModel", "Untagged", "ItemModel"}, &children);
    EXPECT_EQ(sword.model.Get(), children[2]->GetComponent<engine::MeshRenderer>());
    Frames(1);
    sword.StartFall();
    Frames(30);
    EXPECT_TRUE(InFallingPose(children[2]->transform()));
    EXPECT_EQ(children[0]->transform().localPosition(), Vec3(0));
}

TEST_F(AxeSwordTest, ASwordWithoutItsModelChildSaysSoAndFallsWithoutASwing) {
    // The capture is opened before the sword is built, so the message is caught whether it is
    // logged on activation or in StartFall.
    engine::LogCapture capture;
    Sword& sword = MakeSword({"Untagged"});
    Frames(1);
    sword.StartFall();
    EXPECT_TRUE(capture.Contains("has no child tagged ItemModel"));
    EXPECT_EQ(sword.CurrentState(), Item::State::Fall);
    Frames(30);
    EXPECT_LT(sword.transform().position().y, 50);
}

TEST_F(AxeSwordTest, DyingShrinksTheItemAwayAndItsCleanUpKillsTheSwing) {
    Sword& sword = MakeSword({"ItemModel"});
    engine::Ref<Item> ref = &sword;
    // The id is taken while the sword exists, because the last check needs it after the sword is
    // gone.
    const engine::TweenId swing(sword);
    Frames(1);
    sword.StartFall();
    Frames(11);  // the swing is under way
    ASSERT_TRUE(engine::Tween::IsTweening(swing));
    sword.Die();
    // Six more frames make seventeen since StartFall, still short of the roughly twenty-five at
    // which the swing would end by itself. A swing that has stopped by then was killed by the
    // clean-up.
    Frames(4);
    ASSERT_TRUE(ref);
    EXPECT_LT(sword.transform().localScale().x, 0.5f);
    Frames(2);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(engine::Tween::IsTweening(swing));
}

}  // namespace
}  // namespace itemstest
