// Object/byte conversions: values survive the trip, and bytes that are not
// the save codec's one graph (another type named, cut short, beyond the
// limits) are refused with the codec's error instead of becoming objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "util/Utilities.h"

namespace {

using Brindlex::StowVault::SaveDictionary;
using Brindlex::StowVault::nrbf::DecodeError;
using Brindlex::StowVault::nrbf::DecodeLimits;

// Holds a different kind of value under each key, a 32-bit and a 64-bit integer, a flag, a float
// and text, so the round trip covers them together.
SaveDictionary Sample() {
    SaveDictionary d;
    d.Set("CurrentLevel", std::int32_t{3});
    d.Set("GemsAmount", std::uint64_t{40});
    d.Set("isVibroEnabled", true);
    d.Set("StowCommitTimestamp", 120.5f);
    d.Set("name", "runner");
    return d;
}

TEST(UtilitiesSerialization, AnObjectSurvivesTheTripToBytesAndBack) {
    SaveDictionary in = Sample();
    std::vector<std::uint8_t> bytes = Utilities::ObjectToByteArray(in);
    SaveDictionary out = Utilities::ByteArrayToObject(bytes);
    ASSERT_EQ(out.Count(), in.Count());
    in.ForEach([&](const SaveDictionary::Entry& e) {
        const auto* v = out.Find(e.key);
        ASSERT_NE(v, nullptr) << e.key;
        EXPECT_EQ(*v, e.value) << e.key;
    });
    // Encoding the decoded copy again must give identical bytes, which also covers the order of
    // entries that the lookups by key above cannot see.
    EXPECT_EQ(Utilities::ObjectToByteArray(out), bytes);
}

TEST(UtilitiesSerialization, BytesOfAnythingElseAreRefusedWithWhereAndWhat) {
    const std::vector<std::uint8_t> good = Utilities::ObjectToByteArray(Sample());
    auto renamed = good;  // the root now names another type
    const std::string type = "System.Collections.Generic.Dictionary";
    auto at = std::search(renamed.begin(), renamed.end(), type.begin(), type.end());
    ASSERT_NE(at, renamed.end());
    // Index 7 is the "C" after "System.". Swapping one character for another keeps the name's
    // length, so the rest of the stream still lines up and only the type is wrong.
    at[7] = 'X';
    auto cut = std::vector<std::uint8_t>(
        good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    DecodeLimits tight;
    // Paired with the untouched bytes below, so the limit is the one reason to refuse them.
    tight.maxStringBytes = 4;  // "CurrentLevel" is longer

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        DecodeLimits limits;
    };
    for (const Case& c : {Case{"another type", renamed, {}}, Case{"cut short", cut, {}},
                          Case{"empty", {}, {}}, Case{"beyond the limits", good, tight}}) {
        SCOPED_TRACE(c.what);
        try {
            Utilities::ByteArrayToObject(c.bytes, c.limits);
            // Reached only if decoding returned normally. An exception of another type passes the
            // catch below and fails the test too.
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& e) {
            EXPECT_FALSE(e.record().empty());
            // The offset may equal the size: for the empty input both are 0.
            EXPECT_LE(e.offset(), c.bytes.size());
        }
    }
}

}  // namespace
