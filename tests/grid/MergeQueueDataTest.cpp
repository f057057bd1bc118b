/*
 * Checks the merge data: the ladder that maps an item level to a template, the three upgrades, and
 * the health, income and starting item derived from them. An upgrade holds a current level, from
 * which its value and price are worked out on request. Item health and income scale an upgrade's
 * value by the item's level, and income then goes through the conversion to whole money. Lookups
 * that miss log an error and fall back instead of failing, so the tests capture the log along with
 * the result.
 */
#include "grid/MergeQueueData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace {

using Upgrade = MergeQueueData::Upgrade;
constexpr std::uint64_t kMaxMoney = std::numeric_limits<std::uint64_t>::max();

// Values come before levels in the argument order. The current level is not set here, so the
// upgrade starts at its default, level 1.
Upgrade MakeUpgrade(float minValue, float maxValue, int minLevel, int maxLevel,
                    std::uint64_t price = 0) {
    Upgrade u;
    u.valueRange = {minValue, maxValue};
    u.levelsRange = {minLevel, maxLevel};
    u.initialPrice = price;
    return u;
}

// A two-step ladder: levels 1-2 show "Axe", 3-4 show "Sword".
class MergeQueueDataTest : public ::testing::Test {
protected:
    MergeQueueDataTest() {
        engine::Log::SetStderr(false);
        axe = &scene.CreateGameObject("Axe", &scene.Templates().transform());
        sword = &scene.CreateGameObject("Sword", &scene.Templates().transform());
        data = &scene.CreateGameObject("Merge data", &scene.Templates().transform())
                    .AddComponent<MergeQueueData>();
        // Both ends of a level range belong to it, and the last entry doubles as the fallback for
        // levels that no entry covers.
        data->ranges = {{{1, 2}, axe}, {{3, 4}, sword}};
        data->initialPrefabLevel = MakeUpgrade(1, 4, 1, 4, 10);
        data->healthStep = MakeUpgrade(10, 100, 1, 10, 20);
        data->incomeStep = MakeUpgrade(7, 70, 1, 10, 30);
    }
    ~MergeQueueDataTest() override { engine::Log::SetStderr(true); }

    engine::Scene scene;
    engine::GameObject* axe = nullptr;
    engine::GameObject* sword = nullptr;
    MergeQueueData* data = nullptr;
};

// With alwaysNew, levels 1 and 2 are looked up as they are, and a level above 2 is first replaced
// by its remainder by 2. So 5 becomes 1 and finds the axe, while 4 becomes 0, which no entry
// covers, and ends at the fallback with an error even though the sword's range contains 4.
TEST_F(MergeQueueDataTest, LadderLookupWrapsWithAlwaysNewAndFallsBackToTheLastEntry) {
    struct Case {
        int level;
        bool alwaysNew;
        const char* expected;
        bool error;
    };
    const Case cases[] = {
        {1, false, "Axe", false},   {2, false, "Axe", false},   {3, false, "Sword", false},
        {4, false, "Sword", false}, {5, false, "Sword", true},  {100, false, "Sword", true},
        {0, false, "Sword", true},  {-2, false, "Sword", true}, {1, true, "Axe", false},
        {2, true, "Axe", false},    {3, true, "Axe", false},  // 3 mod 2 = 1
        {4, true, "Sword", true},                             // 4 mod 2 = 0
        {5, true, "Axe", false},    {0, true, "Sword", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.alwaysNew ? " new" : ""));
        engine::LogCapture log;
        engine::GameObject* prefab = data->GetPrefab(c.level, c.alwaysNew);
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(prefab->name, c.expected);
        EXPECT_EQ(log.Count("No prefab found for this level"), c.error ? 1u : 0u);
        EXPECT_EQ(log.CountAt(engine::LogLevel::Error), c.error ? 1u : 0u);
    }
}

// With no last entry to fall back to, the lookup gives null, so a caller can rely on a template
// only when the ladder has entries.
TEST_F(MergeQueueDataTest, AnEmptyLadderOffersNothingAndIsRefused) {
    data->ranges.clear();
    engine::LogCapture log;
    EXPECT_EQ(data->GetPrefab(1, true), nullptr);
    EXPECT_TRUE(log.Contains("No prefab found for this level"));
    EXPECT_EQ(data->Validate(),
              (std::vector<std::string>{
                  "ranges: the item ladder is empty; it needs at least one entry"}));
}

// Problems are collected over the whole ladder rather than stopping at the first, and entries are
// named by their index from 0.
TEST_F(MergeQueueDataTest, ValidateNamesEveryBrokenLadderEntry) {
    EXPECT_TRUE(data->Validate().empty());
    data->ranges[1].prefab = nullptr;
    data->ranges.push_back({{9, 8}, axe});
    EXPECT_EQ(data->Validate(),
              (std::vector<std::string>{
                  "ranges[1].prefab: no item template",
                  "ranges[2].levelsRange: min 9 is above max 8, so the entry covers no level"}));
}

// The value runs linearly over the level range and is held at its ends: level 5 gives 10 + 90 x
// 4/9 = 50, and level 12 gives 100. The price is the initial price times the level and is not
// held, so level 12 costs 50 x 12 = 600. The stored level itself is not clamped either.
TEST(MergeQueueDataUpgrade, ValueAndPriceFollowTheUpgradeLevel) {
    struct Case {
        int level;
        float value;
        std::uint64_t price;
        bool last;
    };
    const Case cases[] = {
        {1, 10, 50, false},   {2, 20, 100, false}, {5, 50, 250, false},
        {10, 100, 500, true}, {0, 10, 0, false},   {12, 100, 600, true},
    };
    Upgrade u = MakeUpgrade(10, 100, 1, 10, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        u.SetCurrentLevel(c.level);
        EXPECT_EQ(u.CurrentLevel(), c.level);
        EXPECT_FLOAT_EQ(u.Value(), c.value);
        EXPECT_EQ(u.Price(), c.price);
        EXPECT_EQ(u.IsLastLevel(), c.last);
    }
}

TEST(MergeQueueDataUpgrade, LevelUpStopsAtTheLastLevelAndResetGoesBackToOne) {
    Upgrade u = MakeUpgrade(10, 100, 1, 3);
    u.LevelUp();
    u.LevelUp();
    EXPECT_EQ(u.CurrentLevel(), 3);
    EXPECT_TRUE(u.IsLastLevel());
    u.LevelUp();
    EXPECT_EQ(u.CurrentLevel(), 3);
    u.Reset();
    EXPECT_EQ(u.CurrentLevel(), 1);

    // At the top of int the limit has to be tested before adding one, since signed overflow is
    // undefined.
    Upgrade top = MakeUpgrade(0, 1, 1, std::numeric_limits<int>::max());
    top.SetCurrentLevel(std::numeric_limits<int>::max());
    top.LevelUp();
    EXPECT_EQ(top.CurrentLevel(), std::numeric_limits<int>::max());
}

// A span of zero would divide by zero and a reversed one would run backwards, so both give the
// first value at whatever level is set.
TEST(MergeQueueDataUpgrade, ALevelsRangeWithoutSpanGivesTheFirstValue) {
    for (auto [minLevel, maxLevel] : {std::pair{3, 3}, std::pair{5, 2}}) {
        Upgrade u = MakeUpgrade(10, 100, minLevel, maxLevel);
        for (int level : {1, 3, 7}) {
            u.SetCurrentLevel(level);
            EXPECT_EQ(u.Value(), 10.0f) << minLevel << ".." << maxLevel << " at " << level;
        }
    }
}

// Level 2 gives 2^63, which still fits; level 4 would give 2^64, one more than the maximum, and
// would wrap to 0. A negative level costs nothing instead of turning into a huge unsigned factor.
TEST(MergeQueueDataUpgrade, PriceSaturatesInsteadOfWrapping) {
    Upgrade u = MakeUpgrade(0, 1, 1, 10, std::uint64_t{1} << 62);
    u.SetCurrentLevel(2);
    EXPECT_EQ(u.Price(), std::uint64_t{1} << 63);
    u.SetCurrentLevel(4);
    EXPECT_EQ(u.Price(), kMaxMoney);
    u.SetCurrentLevel(-3);
    EXPECT_EQ(u.Price(), 0u);
}

// The item level adds a tenth per level: level 3 multiplies by 1.3 and level 0 by 1. Health at
// upgrade level 5 is 50 x 1.3 = 65. One income upgrade moves 7 to 7 + 63/9 = 14.
TEST_F(MergeQueueDataTest, HealthAndIncomeGrowWithTheItemLevelAndTheUpgrades) {
    EXPECT_FLOAT_EQ(data->GetHealth(3), 13);
    EXPECT_EQ(data->GetIncome(3), 9u);  // 1.3 x 7 = 9.1
    EXPECT_EQ(data->GetIncome(0), 7u);

    data->healthStep.SetCurrentLevel(5);
    data->UpgradeIncome();
    EXPECT_FLOAT_EQ(data->GetHealth(3), 65);
    EXPECT_EQ(data->GetIncome(3), 18u);  // 1.3 x 14 = 18.2

    // A negative product has no unsigned counterpart, so the income becomes 0.
    data->incomeStep = MakeUpgrade(-5, -5, 1, 2);
    EXPECT_EQ(data->GetIncome(3), 0u);
}

TEST_F(MergeQueueDataTest, InitializeTakesEveryUpgradeBackToLevelOne) {
    data->UpgradeInitialLevel();
    data->UpgradeInitialLevel();
    data->UpgradeHealth();
    data->incomeStep.SetCurrentLevel(7);
    EXPECT_EQ(data->InitialLevel(), 3);

    data->Initialize();

    EXPECT_EQ(data->InitialLevel(), 1);
    EXPECT_EQ(data->healthStep.CurrentLevel(), 1);
    EXPECT_EQ(data->incomeStep.CurrentLevel(), 1);
}

// The truncated value is looked up as with alwaysNew, which is why the huge one finds the axe:
// 2147483647 mod 2 = 1. Truncating 0.5 gives level 0, which no entry covers.
TEST_F(MergeQueueDataTest, InitialPrefabTruncatesTheUpgradeValue) {
    struct Case {
        float value;
        const char* expected;
        bool error;
    };
    const Case cases[] = {
        {1.9f, "Axe", false},
        {2.0f, "Axe", false},
        {0.5f, "Sword", true},
        {1e20f, "Axe", false},  // clamped to int's top, an odd level
        {std::numeric_limits<float>::quiet_NaN(), "Sword", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Equal ends make the value the same at each level, so the case's number reaches the
        // lookup unchanged.
        data->initialPrefabLevel = MakeUpgrade(c.value, c.value, 1, 4);
        engine::LogCapture log;
        engine::GameObject* prefab = data->GetInitialPrefab();
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(prefab->name, c.expected);
        EXPECT_EQ(log.Contains("No prefab found for this level"), c.error);
    }
}

// Converting NaN or an out-of-range float to an integer is undefined, so the limits are tested
// before the cast. The largest float below 2^64 is 2^64 - 2^40 and must convert exactly, while
// 2^64 itself already saturates. The maximum integer cannot serve as a float limit of its own, as
// it rounds up to 2^64.
TEST(MergeQueueDataMoney, FloatAmountsAreTruncatedAndClamped) {
    const float twoTo64 = 18446744073709551616.0f;
    struct Case {
        float amount;
        std::uint64_t money;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {-1, 0},
        {-0.0f, 0},
        {0.99f, 0},
        {9.1f, 9},
        {1e10f, 10000000000u},
        {9223372036854775808.0f, std::uint64_t{1} << 63},
        {std::nextafter(twoTo64, 0.0f), 18446742974197923840u},
        {twoTo64, kMaxMoney},
        {1e30f, kMaxMoney},
        {std::numeric_limits<float>::infinity(), kMaxMoney},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(MergeQueueData::ToMoney(c.amount), c.money);
    }
}

// The templates lie outside the copied object, so the copy refers to the same ones, while its
// upgrade levels are its own.
TEST_F(MergeQueueDataTest, ACopiedAssetKeepsItsLadderTemplates) {
    engine::GameObject& copy = scene.Instantiate(data->gameObject());
    auto* copied = copy.GetComponent<MergeQueueData>();
    EXPECT_EQ(copied->GetPrefab(3, false), sword);
    copied->UpgradeHealth();
    EXPECT_EQ(data->healthStep.CurrentLevel(), 1);
}

}  // namespace
