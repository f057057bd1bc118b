// The falling item outside a full column: fall timing and boost, the finish,
// death, melting bookkeeping, the label and the animations.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemsFixture.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace itemstest {
namespace {

using engine::Vec3;

// Level 10 is the usual item here: it has health 20 and a speed factor of 1, so its fall speed
// lands on the target in one frame.
class ItemTest : public ItemsFixture {
protected:
    // A woken item ready to fall, its level's health set.
    Axe& Faller(int itemLevel, Vec3 at, float speed = 10) {
        Axe& axe = MakeItem(itemLevel, at, speed);
        Frames(1);
        // MakeItem only writes the level field. SetLevel takes the health that goes with it, and
        // comes after the frame that wakes the item.
        axe.SetLevel(itemLevel);
        return axe;
    }
    float Y(const Item& item) const { return item.transform().position().y; }
};

struct SpeedCase {
    int level;
    float factor;  // share of the gap to the target speed closed each frame
};

class FallSpeed : public ItemTest, public ::testing::WithParamInterface<SpeedCase> {};

// Level 5 as an example: target speed 10 and factor 0.5 give 5 in the first moving frame, a drop
// of 5 x 0.02 = 0.1, and then 5 + (10 - 5) x 0.5 = 7.5 in the next.
TEST_P(FallSpeed, NothingMovesForAFifthOfASecondThenTheSpeedClosesItsGapByTheLevelFactor) {
    const SpeedCase sc = GetParam();
    Axe& axe = Faller(sc.level, {0, 50, 0});
    axe.StartFall();
    const float start = engine::Time::time();
    const float y0 = Y(axe);
    while (Y(axe) == y0 && engine::Time::time() - start < 1) Frames(1);
    EXPECT_GE(engine::Time::time() - start, 0.2f - 1e-4f);
    EXPECT_LE(engine::Time::time() - start, 0.2f + kFrame + 1e-4f);
    EXPECT_NEAR(axe.currentFallSpeed, 10 * sc.factor, 1e-4f);
    EXPECT_NEAR(y0 - Y(axe), 10 * sc.factor * kFrame, 1e-4f);
    Frames(1);
    EXPECT_NEAR(axe.currentFallSpeed, 10 * sc.factor + (10 - 10 * sc.factor) * sc.factor, 1e-4f);
}

// Level 0 (and below) still creeps at a tenth, so every item reaches the end.
INSTANTIATE_TEST_SUITE_P(Levels, FallSpeed,
                         ::testing::Values(SpeedCase{-3, 0.1f}, SpeedCase{0, 0.1f},
                                           SpeedCase{1, 0.1f}, SpeedCase{5, 0.5f}, SpeedCase{10, 1},
                                           SpeedCase{25, 1}));

// Counted from the first StartFall, the boost is due at 0.5 s. Had the second call at 0.3 s armed
// the timer again, it would come at 0.8 s and the check at 0.52 s would find it off.
TEST_F(ItemTest, TheBoostStartsHalfASecondAfterTheFallAndIsNotReArmedByASecondStart) {
    ParticlesController& particles = Particles();
    Axe& axe = Faller(10, {0, 50, 0});
    axe.StartFall();
    Frames(15);  // 0.3 s
    axe.StartFall();
    EXPECT_EQ(axe.CurrentState(), Item::State::Fall);
    EXPECT_FLOAT_EQ(axe.currentFallSpeed, 10) << "the routine was not restarted";
    // A switch-off before the boost leaves the pending timer alone.
    axe.DisableSpeedUp();
    Frames(9);  // 0.48 s
    EXPECT_FALSE(axe.IsSpeedUpEnabled());
    Frames(2);  // 0.52 s
    EXPECT_TRUE(axe.IsSpeedUpEnabled());
    EXPECT_EQ(Played(Live(particles.SpeedPs())).size(), 1u);
    Frames(1);
    // The boost makes the target four times the fall speed of 10, and the level factor of 1 closes
    // the gap in a single frame. Switching it off brings 10 back just as fast.
    EXPECT_FLOAT_EQ(axe.currentFallSpeed, 40);
    axe.DisableSpeedUp();
    EXPECT_FALSE(Live(particles.SpeedPs()).IsPlaying());
    Frames(1);
    EXPECT_FLOAT_EQ(axe.currentFallSpeed, 10);
}

TEST_F(ItemTest, AnItemThatMissesTheFinishVolumeFinishesJustBelowItAndStops) {
    Live(finish->GetComponent<engine::BoxCollider>()).SetEnabled(false);
    Axe& axe = Faller(10, {0, 5, 0});
    axe.StartFall();
    ASSERT_TRUE(RunUntil([&] { return axe.CurrentState() == Item::State::OnFinish; }, 500));
    const float stoppedAt = Y(axe);
    EXPECT_LT(stoppedAt, -Item::kFinishMissMargin);
    // By this height the boost is on, and 40 x 0.02 = 0.8 is the farthest one frame can carry the
    // item past the margin before the miss is noticed.
    EXPECT_GT(stoppedAt, -Item::kFinishMissMargin - 40 * kFrame);
    Frames(20);
    EXPECT_EQ(Y(axe), stoppedAt);
    EXPECT_EQ(log, (std::vector<std::string>{"finish"}));
}

TEST_F(ItemTest, ADyingItemNeverEntersTheFinish) {
    // The damage equals the item's health of 20, so this block kills it. At speed 40 the 60 frames
    // would be ample to reach the finish.
    MakeBlock(Kind::Plain, 2, 20, "Wall");
    Axe& axe = Faller(10, {0, 4, 0}, 40);
    engine::Ref<Item> item = &axe;
    axe.StartFall();
    Frames(60);
    EXPECT_FALSE(item);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));
}

TEST_F(ItemTest, AFinishedItemLosesHealthInABlockButIsNotDestroyed) {
    Axe& axe = Faller(10, {0, 3, 0});
    engine::Ref<Item> item = &axe;
    axe.StartFall();
    ASSERT_TRUE(RunUntil([&] { return axe.CurrentState() == Item::State::OnFinish; }, 500));
    // The block stands far above the finish and gets a frame to wake before the item is moved into
    // it. Its damage of 100 takes the health from 20 to -80, well past the point where a falling
    // item would die.
    MakeBlock(Kind::Plain, 20, 100, "Late");
    Frames(1);
    axe.transform().SetPosition({0, 20, 0});
    Frames(30);
    ASSERT_TRUE(item);
    EXPECT_FLOAT_EQ(axe.Health(), -80);
    EXPECT_EQ(axe.CurrentState(), Item::State::OnFinish);
    EXPECT_EQ(log, (std::vector<std::string>{"finish"}));
}

TEST_F(ItemTest, DeathRaisesOnDestroyedThenTheBreakOnceAndTheItemIsGoneAfterItsShrink) {
    Axe& axe = Faller(10, {0, 45, 0});
    // The Ref turns false once the item is destroyed, while the plain reference `axe` would
    // dangle, so `axe` is not read after the last frames of the test.
    engine::Ref<Item> item = &axe;
    std::vector<std::string> order;
    Item::OnDestroyed.Subscribe([&](Item&) { order.push_back("destroyed"); });
    Item::OnBroken.Subscribe([&](Item& broken) {
        order.push_back(broken.CurrentState() == Item::State::Destroyed ? "broken when destroyed" : "broken early");
    });
    // Together the blocks cost 35 against a health of 20. The item meets both in the same step, so
    // whichever is handled first, there must be exactly one death.
    MakeBlock(Kind::Plain, 50, 5, "A");
    MakeBlock(Kind::Plain, 50, 30, "B");
    Frames(1);
    axe.transform().SetPosition({0, 50, 0});  // into both in one step
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));
    EXPECT_EQ(axe.CurrentState(), Item::State::Destroyed);
    // Counting the contact frame, 0.08 s have passed, so the item is still there and shrinking.
    // The four frames after these bring it to 0.16 s, past the end of the shrink.
    Frames(3);  // within the 0.1 s shrink
    ASSERT_TRUE(item);
    EXPECT_LT(axe.transform().localScale().x, 1);
    Frames(4);
    EXPECT_FALSE(item);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));
    EXPECT_EQ(order, (std::vector<std::string>{"destroyed", "broken when destroyed"}));
}

TEST_F(ItemTest, DestructionStopsTheMeltEffectAndToleratesALevelAlreadyGone) {
    Axe& first = Faller(10, {0, 10, 0});
    MakeBlock(Kind::Meltable, 8, 1, "Ice");
    Frames(1);
    // At 8.2 the item is 0.2 above the middle of the block, inside it but short of the 0.3 below
    // the middle where it melts through. It was not told to fall, so the meltable stays in the
    // list.
    first.transform().SetPosition({0, 8.2f, 0});
    Frames(1);
    ASSERT_EQ(first.currentMeltables.size(), 1u);
    EXPECT_EQ(meltPs->target.Get(), &first.transform());
    scene.Destroy(first.gameObject());
    Frames(1);
    EXPECT_FALSE(meltPs->target);

    Axe& second = Faller(10, {0, 30, 0});
    engine::Ref<Item> item = &second;
    RemoveLevel();
    scene.Destroy(second.gameObject());
    Frames(1);
    EXPECT_FALSE(item);
}

TEST_F(ItemTest, TheMeltEffectAttachesWhenTheMeltListGoesFromEmptyToOne) {
    // Ice 1 melts through at 7.7, while the item already touches Ice 2 from about 8.3 (its top at
    // 8.1 plus the item's radius of 0.2), so the two overlap. Ice 2 is done at 7.3, long before
    // Ice 3 begins at 4.5, and the list is empty in between.
    MakeBlock(Kind::Meltable, 8, 1, "Ice 1");
    MakeBlock(Kind::Meltable, 7.6f, 1, "Ice 2");
    MakeBlock(Kind::Meltable, 4, 1, "Ice 3");
    Axe& axe = Faller(10, {0, 10, 0});
    axe.StartFall();
    std::size_t most = 0;
    // The count is taken at the moment Ice 2 melts, since a final total of 2 would not show
    // whether the second play belonged to Ice 2 or to Ice 3.
    std::size_t playsWhenSecondMelted = 0;
    Meltable::OnMelted.Subscribe([&](Meltable& m, Item&) {
        if (m.gameObject().name == "Ice 2") playsWhenSecondMelted = Played(Live(meltPs)).size();
    });
    ASSERT_TRUE(RunUntil([&] {
        most = std::max(most, axe.currentMeltables.size());
        return axe.CurrentState() == Item::State::OnFinish;
    }));
    EXPECT_EQ(most, 2u) << "the second meltable was entered while the first still melted";
    EXPECT_EQ(playsWhenSecondMelted, 1u) << "not attached again for the second";
    EXPECT_EQ(log, (std::vector<std::string>{"melted Ice 1", "gold 10", "melted Ice 2", "gold 10",
                                             "melted Ice 3", "gold 10", "finish"}));
    EXPECT_TRUE(axe.currentMeltables.empty());
    EXPECT_EQ(Played(Live(meltPs)).size(), 2u);
}

TEST_F(ItemTest, TheMeltEffectStopsWhenTheLastMeltableHasMelted) {
    MakeBlock(Kind::Meltable, 8, 1, "Ice 1");
    MakeBlock(Kind::Meltable, 7.6f, 1, "Ice 2");
    MakeBlock(Kind::Meltable, 4, 1, "Ice 3");
    Axe& axe = Faller(10, {0, 10, 0});
    axe.StartFall();
    std::vector<std::string> following;  // after each melt: is the glow still on the item?
    // Looking at the target inside the event also fixes an order: the effect has let go of the
    // item by the time this subscriber hears that the last meltable is done.
    Meltable::OnMelted.Subscribe([&](Meltable& m, Item&) {
        following.push_back(m.gameObject().name + (meltPs->target ? " on" : " off"));
    });
    ASSERT_TRUE(RunUntil([&] { return axe.CurrentState() == Item::State::OnFinish; }));
    // Ice 2 still melted when Ice 1 was done; after Ice 2 and after Ice 3
    // nothing was left to melt.
    EXPECT_EQ(following, (std::vector<std::string>{"Ice 1 on", "Ice 2 off", "Ice 3 off"}));
    EXPECT_FALSE(meltPs->target);
    EXPECT_EQ(Played(Live(meltPs)).size(), 2u);  // it came back for Ice 3
}

TEST_F(ItemTest, EnteringTheSameMeltableTwiceCostsTwiceAndListsItOnce) {
    Axe& axe = Faller(10, {0, 20, 0});
    Meltable& ice = static_cast<Meltable&>(MakeBlock(Kind::Meltable, 10, 3, "Ice"));
    Frames(1);
    // In, out and in again. A height of 10.2 is inside the block but above its melting-through
    // point of 9.7, so the block is still there for the second entry. Two entries at 3 leave 20 -
    // 6 = 14.
    for (float y : {10.2f, 20.0f, 10.2f}) {
        axe.transform().SetPosition({0, y, 0});
        Frames(2);
    }
    EXPECT_FLOAT_EQ(axe.Health(), 14);
    ASSERT_EQ(axe.currentMeltables.size(), 1u);
    EXPECT_EQ(ice.melter.Get(), &axe);
}

// The boosted speed is 4 x 40 = 160, or 3.2 units a frame, against blocks 0.05 thick and an item
// 0.4 across, so contacts have to be found along the path and not just at its end points. The
// boost starts near height 88, above the first block at 80. Four blocks at 1 each leave 16.
TEST_F(ItemTest, NoTunnellingThroughThinBlocksAtTheBoostedTopSpeed) {
    for (float y : {80.0f, 60.0f, 40.0f, 20.0f}) {
        engine::GameObject& go =
            Volume("Thin " + std::to_string(static_cast<int>(y)), {0, y, 0}, {1, 0.05f, 1});
        go.tag = "Block";
        SetField(go.AddComponent<PlainBlock>(), "damage", 1.0f);
    }
    Axe& axe = Faller(10, {0, 100, 0}, 40);
    axe.StartFall();
    ASSERT_TRUE(RunUntil([&] { return axe.CurrentState() == Item::State::OnFinish; }));
    EXPECT_FLOAT_EQ(axe.Health(), 16);
    EXPECT_NEAR(Y(axe), 0, 160 * kFrame + 0.5f) << "stopped by the finish volume itself";
    EXPECT_EQ(log, (std::vector<std::string>{"finish"}));
}

TEST_F(ItemTest, AVolumeTaggedBlockWithoutABlockIsReportedByNameAndCostsNothing) {
    engine::LogCapture capture;
    Volume("Loose rock", {0, 5, 0}, {1, 1, 1}).tag = "Block";
    Axe& axe = Faller(10, {0, 8, 0});
    axe.StartFall();
    ASSERT_TRUE(RunUntil([&] { return axe.CurrentState() == Item::State::OnFinish; }, 500));
    EXPECT_TRUE(capture.Contains("'Loose rock' is tagged Block but has no Block component"));
    EXPECT_FLOAT_EQ(axe.Health(), 20);
}

TEST_F(ItemTest, SetLevelPrintsTheLevelAndTakesItsHealth) {
    Axe& axe = Faller(3, {0, 0, 20});
    const auto& label = dynamic_cast<const engine::TextMesh&>(*axe.levelText.Get());
    EXPECT_EQ(label.text, "LEVEL 3");
    axe.SetLevel(12);
    EXPECT_EQ(axe.Level(), 12);
    EXPECT_EQ(label.text, "LEVEL 12");
    EXPECT_FLOAT_EQ(axe.Health(), 22);
    EXPECT_FALSE(Live(axe.trail.Get()).activeSelf()) << "the trail waits for the fall";
    axe.StartFall();
    EXPECT_TRUE(Live(axe.trail.Get()).activeSelf());
}

TEST_F(ItemTest, MoveToFliesThereAndANewAnimationReplacesTheRunningOne) {
    Axe& axe = Faller(1, {0, 0, 20});
    int done = 0;
    axe.MoveTo({3, 4, 20}, 0.2f, [&] { ++done; });
    Frames(11);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(glm::length(axe.transform().position() - Vec3(3, 4, 20)), 0, 1e-4f);

    axe.MoveTo({0, 0, 20}, 0.2f, [&] { ++done; });
    Frames(2);
    axe.Popup();  // kills the move without completing it
    Frames(15);
    EXPECT_EQ(done, 1);
    // The cut move leaves the item part of the way from x = 3 to 0.
    EXPECT_GT(axe.transform().position().x, 0);
    EXPECT_NEAR(axe.transform().localScale().x, 1, 1e-4f);

    axe.ScaleUp();
    Frames(12);
    EXPECT_NEAR(axe.transform().localScale().x, 1.25f, 1e-4f);
    int hidden = 0;
    axe.Hide([&] { ++hidden; });
    Frames(6);
    EXPECT_EQ(hidden, 1);
    EXPECT_NEAR(axe.transform().localScale().x, 0, 1e-4f);
    // Show starts from the hidden scale, so nothing changes until the next frame.
    axe.Show();
    EXPECT_NEAR(axe.transform().localScale().x, 0, 1e-4f);
    Frames(6);
    EXPECT_NEAR(axe.transform().localScale().x, 1, 1e-4f);
}

}  // namespace
}  // namespace itemstest
