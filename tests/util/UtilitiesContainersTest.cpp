/*
 * Checks the helpers for weighted random choice, collections, text joining, shuffle bags and
 * bounded lists. The random tests fix the seed first where they compare many draws, so a failure
 * can be repeated. The shuffle bag tests draw in whole rounds, because a bag promises each index
 * once per round rather than on any stretch of draws.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "util/FixedList.h"
#include "util/IRandom.h"
#include "util/UnrepeatableArray.h"
#include "util/UnrepeatableArraySprite.h"
#include "util/Utilities.h"

namespace {

// Gives ReturnRandom an entry whose weight is fixed by the test, so the expected share of draws
// can be worked out by hand.
struct Weighted : IRandom {
    explicit Weighted(float w) : weight(w) {}
    float Probability() const override { return weight; }
    float weight;
};

TEST(UtilitiesRandomChoice, ReturnRandomDrawsInProportionToTheWeights) {
    Weighted a(1), b(0), c(3);
    std::vector<Weighted*> items{&a, &b, &c};
    engine::Random::SetSeed(3);
    std::map<const Weighted*, int> counts;
    // The weights add up to 4, so 4000 draws should give about 1000 to a and 3000 to c. The
    // standard deviation is about 27, which makes the tolerance of 120 wide enough for chance but
    // narrow enough to catch wrong proportions.
    for (int i = 0; i < 4000; ++i) counts[Utilities::ReturnRandom(items)]++;
    EXPECT_EQ(counts[&b], 0);  // a zero weight never wins
    EXPECT_NEAR(counts[&a], 1000, 120);
    EXPECT_NEAR(counts[&c], 3000, 120);
}

TEST(UtilitiesRandomChoice, ReturnRandomEdgeCases) {
    EXPECT_EQ(Utilities::ReturnRandom(std::vector<IRandom*>{}), nullptr);
    // Nothing claims a draw of 0 against zero weights: the last entry wins.
    Weighted z1(0), z2(0);
    std::vector<IRandom*> zeros{&z1, &z2};
    EXPECT_EQ(Utilities::ReturnRandom(zeros), &z2);
    // A lone entry always wins; null entries are passed over.
    Weighted only(0.2f);
    std::vector<IRandom*> withNull{nullptr, &only, nullptr};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Utilities::ReturnRandom(withNull), &only);
}

TEST(UtilitiesRandomChoice, RandomBelowOneNeverReachesOne) {
    engine::Random::SetSeed(5);
    for (int i = 0; i < 10000; ++i) {
        float r = Utilities::RandomBelowOne();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
    }
}

TEST(UtilitiesCollections, DuplicatesKeysValuesMergeAndText) {
    EXPECT_TRUE(Utilities::ContainsDuplicates(std::vector<int>{1, 2, 3, 2}));
    EXPECT_FALSE(Utilities::ContainsDuplicates(std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(Utilities::ContainsDuplicates(std::vector<int>{}));
    const std::string words[] = {"a", "b", "a"};
    EXPECT_TRUE(Utilities::ContainsDuplicates(words));

    const std::map<int, std::string> d{{3, "c"}, {1, "a"}};
    // A std::map iterates in key order, so the results are sorted by key although 3 was listed
    // first.
    EXPECT_EQ(Utilities::Keys(d), (std::vector<int>{1, 3}));
    EXPECT_EQ(Utilities::Values(d), (std::vector<std::string>{"a", "c"}));

    using IntMap = std::map<int, int>;
    const IntMap x{{1, 10}, {2, 20}}, y{{2, 200}, {3, 300}}, z{{1, 1000}};
    // On a shared key the later map wins: key 1 takes 1000 from z over 10 from x, and key 2 takes
    // 200 from y over 20. With the order y, x below, key 2 ends as 20 instead.
    EXPECT_EQ(Utilities::Merge(x, y, z), (IntMap{{1, 1000}, {2, 200}, {3, 300}}));
    const std::vector<IntMap> all{y, x};
    EXPECT_EQ(Utilities::Merge(all), (IntMap{{1, 10}, {2, 20}, {3, 300}}));

    const std::vector<int> numbers{1, 2};
    // The separator follows every item, including the last, so the text ends with one. A null
    // separator falls back to a line break.
    EXPECT_EQ(Utilities::ListToString(numbers, ", "), "1, 2, ");
    EXPECT_EQ(Utilities::ListToString(numbers, ""), "1\n2\n");
    EXPECT_EQ(Utilities::ListToString(numbers, nullptr), "1\n2\n");
    EXPECT_EQ(Utilities::ListToString(std::vector<float>{0.5f, 2.0f}, ";"), "0.5;2;");
    EXPECT_EQ(Utilities::ListToString(std::vector<bool>{true, false}, " "), "True False ");
    EXPECT_EQ(Utilities::ListToString(std::vector<int>{}, ","), "");
}

TEST(UtilitiesShuffleBag, EveryIndexOnceInEachRoundOfDraws) {
    engine::Random::SetSeed(9);
    UnrepeatableArray<char> bag{'x', 'y', 'z'};
    UnrepeatableArraySprite sprites({"red", "green", "blue"});
    for (int round = 0; round < 20; ++round) {
        std::set<int> indices;
        std::set<char> elements;
        std::set<std::string> names;
        // Three draws use up one round of a three-element bag. Any other count would leave a round
        // half finished, and the sets compared below could then miss an element. A repeat within a
        // round shows up as a set that is too small.
        for (int i = 0; i < 3; ++i) {
            indices.insert(bag.GetRandomIndex());
            names.insert(sprites.GetRandom());
        }
        for (int i = 0; i < 3; ++i) elements.insert(bag.GetRandom());
        EXPECT_EQ(indices, (std::set<int>{0, 1, 2}));
        EXPECT_EQ(elements, (std::set<char>{'x', 'y', 'z'}));
        EXPECT_EQ(names, (std::set<std::string>{"red", "green", "blue"}));
    }
}

TEST(UtilitiesShuffleBag, EmptyAndShrunkenBagsStayInRange) {
    // An empty bag has nothing to draw, so GetRandom returns the element type's default value,
    // here a null pointer, and the index is -1.
    UnrepeatableArray<int*> empty;
    EXPECT_EQ(empty.GetRandom(), nullptr);
    EXPECT_EQ(empty.GetRandomIndex(), -1);
    UnrepeatableArraySprite none;
    EXPECT_EQ(none.GetRandom(), "");
    EXPECT_EQ(none.GetRandomIndex(), -1);

    engine::Random::SetSeed(1);
    UnrepeatableArray<int> bag{10, 20, 30, 40};
    bag.GetRandom();  // three positions left in the round
    // Shrinking in the middle of a round leaves positions drawn up for four elements. Index 0 is
    // the only valid one now, so a stale position must not be used and each draw has to give 10.
    bag.resize(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bag.GetRandom(), 10);
}

TEST(UtilitiesShuffleBag, SpriteArrayReadsAndWrites) {
    UnrepeatableArraySprite sprites({"a", "b"});
    EXPECT_EQ(sprites.Length(), 2);
    sprites[1] = "c";
    EXPECT_EQ(sprites.Array(), (std::vector<std::string>{"a", "c"}));
    // Reading, writing and asking for the length do not start a round, so no shuffled positions
    // exist yet.
    EXPECT_TRUE(sprites.indices.empty());
}

TEST(UtilitiesFixedList, KeepsTheNewestDistinctItems) {
    FixedList<std::string> list(2);
    list.Add("a");
    list.Add("b");
    // The list holds two items, so adding c drops a, the oldest.
    list.Add("c");
    EXPECT_EQ(list.items, (std::deque<std::string>{"b", "c"}));
    list.Add("b");  // already queued: nothing moves or drops
    EXPECT_EQ(list.items, (std::deque<std::string>{"b", "c"}));
    EXPECT_TRUE(list.Contains("c"));
    EXPECT_FALSE(list.Contains("a"));
    EXPECT_EQ(list.FixedNumberOfItems(), 2);

    // With a capacity of zero even a new item is not kept.
    FixedList<int> nothing(0);
    nothing.Add(1);
    EXPECT_TRUE(nothing.items.empty());
}

}  // namespace
