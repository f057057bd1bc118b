// The falling item: its way down a column of blocks, what each block costs and
// pays, where it stops, and the events it raises on the way.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemsFixture.h"
#include "engine/core/Transform.h"

namespace itemstest {
namespace {

// Logs "<block>@<health>" as the item enters each block, before the item
// handles it (a smashed stem is gone before later components hear of it).
class HealthRecorder : public engine::Component {
    ENGINE_COMPONENT(HealthRecorder)
public:
    std::vector<std::string>* log = nullptr;

protected:
    void OnTriggerEnter(engine::Collider& other) override {
        if (!other.gameObject().CompareTag("Block")) return;
        const Item& item = Live(gameObject().GetComponent<Item>());
        log->push_back(other.gameObject().name + "@" + std::to_string(std::lround(item.Health())));
    }
};

struct BlockRow {
    Kind kind;
    float y;
    float damage;
    const char* name;
};

struct FallCase {
    const char* name;
    int level;
    std::vector<BlockRow> stack;
    std::vector<std::string> events;
    float health;  // at the end
    std::uint64_t gold;
    bool reachesFinish;
    std::vector<const char*> whole;  // blocks still standing at the end
};

void PrintTo(const FallCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemFall : public ItemsFixture, public ::testing::WithParamInterface<FallCase> {};

// Health of level L is 10 + L and its income 5 + L / 2: level 10 has 20 and earns 10.
// Columns: name, level, stack, events, health at the end, gold, reaches the finish, blocks left.
// clang-format off
const std::vector<FallCase> kFallCases = {
    {"PlainBlocksCostTheirDamageAndTheItemStopsAtTheFinish", 10,
     {{Kind::Plain, 8, 5, "A"}, {Kind::Plain, 5, 5, "B"}},
     {"A@20", "B@15", "finish"}, 10, 0, true, {"A", "B"}},
    {"HealthReachingExactlyZeroDestroysTheItem", 10,
     {{Kind::Plain, 8, 10, "A"}, {Kind::Plain, 5, 10, "B"}},
     {"A@20", "B@10", "destroyed"}, 0, 0, false, {"A", "B"}},
    {"AStemBreaksAndPaysAtOnce", 10,
     {{Kind::Stem, 8, 2, "Stem"}},
     {"Stem@20", "gold 10", "finish"}, 18, 10, true, {}},
    {"AStemThatKillsTheItemStaysWholeAndPaysNothing", 10,
     {{Kind::Stem, 8, 25, "Stem"}},
     {"Stem@20", "destroyed"}, -5, 0, false, {"Stem"}},
    {"AMeltableMeltsThroughAndPaysTheIncomeOnce", 10,
     {{Kind::Meltable, 8, 3, "Ice"}},
     {"Ice@20", "melted Ice", "gold 10", "finish"}, 17, 10, true, {}},
    {"ALowLevelItemEarnsItsOwnIncome", 2,
     {{Kind::Stem, 8, 1, "Stem"}, {Kind::Meltable, 5, 1, "Ice"}, {Kind::Plain, 2, 1, "Rock"}},
     {"Stem@12", "gold 6", "Ice@11", "melted Ice", "gold 6", "Rock@10", "finish"}, 9, 12, true, {"Rock"}},
    {"ADyingItemStillPaysHealthButSmashesNoStemAndDiesOnce", 10,
     {{Kind::Plain, 8, 20, "Wall"}, {Kind::Stem, 7.6f, 1, "Stem"}},
     {"Wall@20", "destroyed", "Stem@0"}, -1, 0, false, {"Wall", "Stem"}},
};
// clang-format on

TEST_P(ItemFall, ThroughAStackOfBlocks) {
    const FallCase& fc = GetParam();
    std::vector<engine::Ref<Block>> blocks;
    for (const BlockRow& b : fc.stack)
        blocks.emplace_back(&MakeBlock(b.kind, b.y, b.damage, b.name));
    float lastHealth = 0;
    Axe& axe = MakeItem(fc.level, {0, 10, 0}, 10, [&](engine::GameObject& go) {
        go.AddComponent<HealthRecorder>().log = &log;
    });
    engine::Ref<Item> item = &axe;
    Item::OnDestroyed.Subscribe([&](Item& dead) { lastHealth = dead.Health(); });
    Frames(1);
    axe.SetLevel(fc.level);
    axe.StartFall();

    RunUntil([&] {
        if (item) lastHealth = item->Health();
        return !item || item->CurrentState() == Item::State::OnFinish;
    });
    Frames(10);  // nothing more may happen after the outcome

    EXPECT_EQ(log, fc.events);
    EXPECT_EQ(gold, fc.gold);
    EXPECT_FLOAT_EQ(lastHealth, fc.health);
    if (fc.reachesFinish) {
        ASSERT_TRUE(item);
        const Item& stopped = Live(item.Get());
        EXPECT_NEAR(stopped.transform().position().y, 0.0f, 1.5f) << "stops in the finish volume";
        EXPECT_FALSE(stopped.IsSpeedUpEnabled());
    } else {
        EXPECT_FALSE(item) << "a dead item is gone";
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        bool standing = false;
        for (const char* w : fc.whole) standing = standing || fc.stack[i].name == std::string(w);
        EXPECT_EQ(bool(blocks[i]), standing) << fc.stack[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, ItemFall, ::testing::ValuesIn(kFallCases),
                         [](const ::testing::TestParamInfo<FallCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace itemstest
