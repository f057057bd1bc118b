// Blocks: the explosion into shards, melting under a melter, and the stem's
// smash with its effects.
#include <gtest/gtest.h>

#include "ItemsFixture.h"
#include "engine/core/Transform.h"

namespace itemstest {
namespace {

using engine::Vec3;
using engine::Vec4;

// Adds nothing to ItemsFixture but a suite name, shared by the explosion tests and the stem test
// at the end.
class BlockTest : public ItemsFixture {};

TEST_F(BlockTest, DestroyExplodesOnceAndEachShardRaisesTheEventFliesAndGoesAfterASecond) {
    Block& block = MakeBlock(Kind::Plain, 5, 1, "Crate", 3);
    // The shard references are copied so they can be followed after the explosion. Each one turns
    // false when its shard is destroyed.
    std::vector<engine::Ref<engine::Rigidbody>> shards = block.shards;
    Frames(1);
    block.Destroy();
    // The second call has to do nothing: three shards must leave three log entries, not six.
    block.Destroy();
    EXPECT_TRUE(block.IsDestroyed());
    EXPECT_EQ(log, (std::vector<std::string>{"shard", "shard", "shard"}));
    for (auto& shard : shards) {
        EXPECT_EQ(Live(shard.Get()).transform().parent(), &level->transform());
        EXPECT_FALSE(Live(shard.Get()).isKinematic);
    }
    Frames(2);
    for (auto& shard : shards)
        EXPECT_GT(glm::length(shard->velocity()), 0.1f) << "thrown by the impulse";
    Frames(47);  // 1.0 s in all: shrinking
    for (auto& shard : shards) {
        // Asserted rather than expected, because the next line dereferences the shard.
        ASSERT_TRUE(shard);
        EXPECT_LT(shard->transform().localScale().x, 0.2f);
    }
    Frames(7);
    for (auto& shard : shards) EXPECT_FALSE(shard);
}

TEST_F(BlockTest, ABlockWithoutShardsRaisesNothingAndExplodingWithoutALevelKeepsShardsAtTheRoot) {
    // No shard count is passed here, and the empty log shows that the event is raised per shard,
    // not per block.
    MakeBlock(Kind::Plain, 5, 1, "Bare").Destroy();
    EXPECT_TRUE(log.empty());

    Block& orphan = MakeBlock(Kind::Plain, 8, 1, "Orphan", 1);
    engine::Ref<engine::Rigidbody> shard = orphan.shards[0];
    // The level goes before the explosion, so there is no parent to hand the shard to and it must
    // end up at the scene root.
    RemoveLevel();
    orphan.Destroy();
    EXPECT_EQ(shard->transform().parent(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"shard"}));
}

// In remap, x and y are the input height range, and z and w are the outputs at those two ends.
struct ControlCase {
    const char* what;
    Vec4 remap;
    float height;
    float control;
};

class MeltControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(MeltControl, RemapsTheMelterHeightIntoTheOutputRange) {
    const ControlCase c = GetParam();
    EXPECT_NEAR(Meltable::MeltControl(c.remap, c.height), c.control, 1e-5f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Heights, MeltControl,
    ::testing::Values(
        ControlCase{"inside the range", {-0.5f, 0.5f, 0, 1}, 0, 0.5f},
        ControlCase{"at x", {-0.5f, 0.5f, 0.2f, 0.8f}, -0.5f, 0.2f},
        ControlCase{"far below", {-0.5f, 0.5f, 0, 1}, -40, 0},
        ControlCase{"far above (the first frames start at 9999)", {-0.5f, 0.5f, 0, 1}, 9999, 1},
        ControlCase{"an output range given high to low", {-0.5f, 0.5f, 1, 0}, -40, 1},
        ControlCase{"an output range given high to low, above", {-0.5f, 0.5f, 1, 0}, 40, 0},
        ControlCase{"an empty input range, above", {0.2f, 0.2f, 0, 1}, 0.3f, 1},
        ControlCase{"an empty input range, at it", {0.2f, 0.2f, 0, 1}, 0.2f, 1},
        ControlCase{"an empty input range, below", {0.2f, 0.2f, 0, 1}, 0.1f, 0}));

class MeltTest : public ItemsFixture {
protected:
    // StartMelt ties the axe to the ice, and the tests then drive the melt by hand through
    // MelterAt. The cast is unchecked and relies on MakeBlock building a Meltable for this kind.
    MeltTest() {
        ice = &static_cast<Meltable&>(MakeBlock(Kind::Meltable, 0, 1, "Ice", 2));
        item = &MakeItem(10, {0, 20, 0});
        ice->StartMelt(*item);
    }
    // Returns -1 while the renderer has no material instance, a value outside the 0..1 control
    // range, so a check made too early fails clearly. The first instance seen is remembered and
    // each later call must find the same one.
    float Control() {
        auto& renderer = dynamic_cast<engine::MeshRenderer&>(*ice->meshRenderer.Get());
        if (!renderer.HasMaterialInstance()) return -1;
        if (!instance) instance = &renderer.material();
        EXPECT_EQ(&renderer.material(), instance) << "one material instance for the whole melt";
        return renderer.material().GetFloat("_ManualControl");
    }
    // Runs one melt step directly, without a frame, so the fall cannot shift the axe from the
    // height given.
    void MelterAt(float y) {
        item->transform().SetPosition({0, y, 0});
        ice->UpdateMelt();
    }
    Meltable* ice = nullptr;
    Axe* item = nullptr;
    engine::Material* instance = nullptr;
};

TEST_F(MeltTest, TheMeltFollowsTheLowestMelterHeightAndTakesTheBoostAwayWhileItDoesNotRise) {
    item->EnableSpeedUp();
    MelterAt(0.5f);  // remap x = -0.3, y = 0.5: the top of the block
    EXPECT_FALSE(item->IsSpeedUpEnabled()) << "the first frame always switches the boost off";
    EXPECT_NEAR(Control(), 1, 1e-5f);
    // (0.1 + 0.3) / (0.5 + 0.3) = 0.5, half melted.
    MelterAt(0.1f);
    EXPECT_NEAR(Control(), 0.5f, 1e-5f);

    item->EnableSpeedUp();
    // Taken by itself, 0.4 would map to 0.875. The control has to stay at 0.5, and the boost
    // switched on just before survives because this step reaches no new low.
    MelterAt(0.4f);  // higher than before
    EXPECT_TRUE(item->IsSpeedUpEnabled());
    EXPECT_NEAR(Control(), 0.5f, 1e-5f) << "the melt never goes back";
    EXPECT_FLOAT_EQ(ice->lastMelterLocalPositionY, 0.1f);
    EXPECT_FALSE(dynamic_cast<engine::MeshRenderer&>(*ice->meshRenderer.Get()).sharedMaterial().HasProperty("_ManualControl"))
        << "the shared material stays untouched";
    EXPECT_TRUE(log.empty());
}

TEST_F(MeltTest, MeltedThroughItExplodesThenRaisesOnMeltedOnceAndGoesAtTheEndOfTheFrame) {
    engine::Ref<Meltable> ref = ice;
    // Starts at a position the ice never has, so a handler that did not run would show up in the
    // check.
    Vec3 seenAt{99};
    Meltable::OnMelted.Subscribe([&](Meltable& m, Item& by) {
        seenAt = m.transform().position();
        EXPECT_EQ(&by, item);
    });
    // The melt ends at the lower end of the remap, -0.3. At -0.29 the control is still 0.0125 and
    // nothing may be raised, while -0.31 is past the end.
    MelterAt(-0.29f);
    EXPECT_TRUE(log.empty());
    MelterAt(-0.31f);
    // The order matters: both shards come first, then the melted event, then the gold.
    EXPECT_EQ(log, (std::vector<std::string>{"shard", "shard", "melted Ice", "gold 10"}));
    EXPECT_EQ(seenAt, Vec3(0));
    EXPECT_TRUE(ice->IsDestroyed());
    // The ice is still in the scene here, since it goes at the end of the frame, so a further step
    // must add no second set of events.
    MelterAt(-2);
    EXPECT_EQ(log.size(), 4u);
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(MeltTest, ALaterMelterCarriesOnFromTheLowestHeightReached) {
    MelterAt(0.1f);
    // At 0.45 the new axe is above the 0.1 already reached and alone would map to 0.9375.
    // StartMelt must keep the lowest height, and the new axe keeps its boost because the
    // switch-off on the first step belongs to the ice, not to each melter.
    Axe& next = MakeItem(10, {0, 0.45f, 0});
    ice->StartMelt(next);
    next.EnableSpeedUp();
    ice->UpdateMelt();
    EXPECT_NEAR(Control(), 0.5f, 1e-5f);
    EXPECT_TRUE(next.IsSpeedUpEnabled());
}

TEST_F(BlockTest, AStemSmashedByTheItemPlaysItsHitsAndShowsTheWhiteGoldText) {
    ParticlesController& particles = Particles();
    MakeBlock(Kind::Stem, 5, 1, "Stem");
    Axe& axe = MakeItem(10, {0, 8, 0});
    Vec3 at{99};
    // The item's position is recorded inside the event, because the axe may have moved on by the
    // time the loop below returns.
    Item::OnStemBroken.Subscribe([&](Item& by, Vec3) { at = by.transform().position(); });
    Frames(1);
    axe.StartFall();
    ASSERT_TRUE(RunUntil([&] { return gold > 0; }, 200));
    const auto hits = Played(Live(particles.HitPS()));
    ASSERT_EQ(hits.size(), 2u);
    // The stem stands at height 5, so its hit and its text both appear one unit higher, at 6. The
    // other hit is one unit under wherever the item was when the stem broke.
    EXPECT_EQ(hits[0], Vec3(0, 6, 0)) << "above the stem";
    EXPECT_EQ(hits[1], at - Vec3(0, 1, 0)) << "below the item";
    ASSERT_EQ(scoreTexts.size(), 1u);
    EXPECT_EQ(scoreTexts[0].text, "$10");
    EXPECT_EQ(scoreTexts[0].color, engine::Color(1, 1, 1, 1));
    EXPECT_EQ(scoreTexts[0].position, Vec3(0, 6, -1.5f));
}

}  // namespace
}  // namespace itemstest
