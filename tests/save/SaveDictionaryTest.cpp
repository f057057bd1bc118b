#include <gtest/gtest.h>

#include "save/SaveDictionary.h"

namespace Brindlex::StowVault {
namespace {

std::vector<std::string> Keys(const SaveDictionary& d) {
    std::vector<std::string> out;
    d.ForEach([&](const SaveDictionary::Entry& e) { out.push_back(e.key); });
    return out;
}

TEST(SaveDictionary, BucketsGrowThroughThePlatformPrimes) {
    // Count after which each growth happens, and the bucket count it gives.
    struct Step {
        int entries;
        int hashSize;
    };
    const Step steps[] = {{1, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 17}, {18, 37}, {38, 89}, {90, 197}, {198, 431}};
    SaveDictionary d;
    EXPECT_EQ(d.HashSize(), 0);
    int added = 0;
    for (const Step& s : steps) {
        for (; added < s.entries; ++added) d.Set("k" + std::to_string(added), Value(added));
        EXPECT_EQ(d.HashSize(), s.hashSize) << "after " << s.entries << " entries";
    }
}

TEST(SaveDictionary, EveryChangeCountsAsAVersionAndRemovedSlotsAreReusedLatestFirst) {
    SaveDictionary d;
    for (const char* k : {"a", "b", "c", "d"}) d.Set(k, Value(1));
    d.Set("b", Value(2));        // replace: same place, new version
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_TRUE(d.Remove("c"));
    EXPECT_FALSE(d.Remove("zz"));  // absent: no version
    d.Set("x", Value(3));          // takes c's slot
    d.Set("y", Value(4));          // takes a's slot
    d.Set("z", Value(5));
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"y", "b", "x", "d", "z"}));
    EXPECT_EQ(d.Version(), 4 + 1 + 2 + 3);
    EXPECT_EQ(d.Count(), 5u);
    EXPECT_EQ(d.Find("b")->AsInt32(), 2);
}

}  // namespace
}  // namespace Brindlex::StowVault
