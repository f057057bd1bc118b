/*
 * Tests Encode and Decode between a SaveDictionary and the .NET binary serialization format. Bytes
 * assembles streams record by record, so Decode can be fed other writers' layouts as well as
 * damaged ones. Valid streams are compared by entries in order, version and hash size; broken ones
 * must end in a DecodeError that names the record and the byte offset. The helpers of Bytes share
 * fixed object ids: the dictionary is 1 unless told otherwise, its comparer 2 and its pair array
 * 3, so a sound stream that uses them has to declare these ids.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include <random>

#include "save/nrbf/Codec.h"

namespace Brindlex::StowVault::nrbf {
namespace {

const std::string kLib = ", mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kArgs = "[[System.String" + kLib + "],[System.Object" + kLib + "]]";
const std::string kDict = "System.Collections.Generic.Dictionary`2" + kArgs;
const std::string kPair = "System.Collections.Generic.KeyValuePair`2" + kArgs;
const std::string kComparer = "System.Collections.Generic.GenericEqualityComparer`1[[System.String" + kLib + "]]";

// Builds streams record by record.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& u8(int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Little-endian, low byte first. Going through an unsigned 64-bit value makes the shifts well
    // defined for negative ids: -4 comes out as FC FF FF FF.
    Bytes& i32(std::int64_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<int>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& i64(std::int64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& str(const std::string& s) {
        // The length goes out in groups of seven bits, lowest first, with the high bit set while
        // more follow: 300 becomes AC 02. It counts bytes, not characters.
        auto n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) u8(static_cast<int>((n & 0x7F) | 0x80)), n >>= 7;
        u8(static_cast<int>(n));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Record type 0, then root id, header id, major version 1 and minor version 0, 17 bytes in
    // all. The root id names the object that Decode has to return, wherever it stands in the
    // stream.
    Bytes& header(int root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    // SystemClassWithMembersAndTypes of the dictionary, members referring to
    // objects 2 (comparer) and 3 (pairs).
    Bytes& dictionary(int version, int hashSize, int id = 1) {
        u8(4).i32(id).str(kDict).i32(4).str("Version").str("Comparer").str("HashSize").str("KeyValuePairs");
        // All four member type codes come first (0 for a primitive, 3 for a system class), then
        // the extra detail for each member in the same order: 8 for Int32, or the class name. The
        // values follow in member order, with 9 marking a reference by id.
        u8(0).u8(3).u8(0).u8(3).u8(8).str(kComparer).u8(8).str(kPair + "[]");
        return i32(version).u8(9).i32(2).i32(hashSize).u8(9).i32(3);
    }
    Bytes& comparer() { return u8(4).i32(2).str(kComparer).i32(0); }
    // A one-dimensional array whose elements are typed as pairs. It writes the head only; the
    // records that fill `count` elements must follow.
    Bytes& pairArray(int count) { return u8(7).i32(3).u8(0).i32(1).i32(count).u8(3).str(kPair); }
    // Describes the pair class and leaves its two values to the caller, key first. Strings (1) and
    // objects (2) need no extra type detail.
    Bytes& firstPair(int id) { return u8(4).i32(id).str(kPair).i32(2).str("key").str("value").u8(1).u8(2); }
    // Reuses the member layout declared by object `meta`, so that object must come earlier in the
    // stream. The two values follow here too.
    Bytes& pair(int id, int meta) { return u8(1).i32(id).i32(meta); }
    Bytes& string(int id, const std::string& s) { return u8(6).i32(id).str(s); }
    Bytes& end() { return u8(11); }
};

std::vector<std::uint8_t> DefaultSave() {
    SaveDictionary d;
    d.Set("CurrentLevel", Value(7));
    d.Set("currentLevelsIndex", Value(2));
    d.Set("GoldAmount", Value(std::uint64_t{1234}));
    d.Set("GemsAmount", Value(std::uint64_t{56}));
    d.Set("currentThemeIndex", Value(1));
    d.Set("isVibroEnabled", Value(true));
    d.Set("StowCommitTimestamp", Value(98.25f));
    return Encode(d);
}

using Entries = std::vector<std::pair<std::string, Value>>;

// Keeps the order in which ForEach visits the entries, so comparing two results checks order as
// well as content.
Entries EntriesOf(const SaveDictionary& d) {
    Entries out;
    d.ForEach([&](const SaveDictionary::Entry& e) { out.emplace_back(e.key, e.value); });
    return out;
}

TEST(Codec, EveryKindSurvivesEncodeAndDecodeWithItsBookkeeping) {
    SaveDictionary d;
    // Edge values of their kinds are among these: the smallest int, the largest ulong, negative
    // zero. The smallest int is written as a subtraction because 2147483648 does not fit an int
    // literal. NaN is unequal to itself as a float, so the comparison below can hold for it only
    // if Value compares something else, such as the bits.
    const Entries entries = {
        {"bool", Value(false)},
        {"int", Value(std::int32_t{-2147483647 - 1})},
        {"ulong", Value(std::uint64_t{18446744073709551615ull})},
        {"float", Value(-0.0f)},
        {"nan", Value::FromBits(ValueKind::Single, 0x7fc00001)},
        {"string", Value("tab\there ключ")},
        {"empty", Value("")},
        {"null", Value()},
        {"int64", Value(std::int64_t{-5})},
        {"double", Value(2.5)},
        {"byte", Value::FromBits(ValueKind::Byte, 200)},
        {"int16", Value::FromBits(ValueKind::Int16, 0xFFFD)},
        {"char", Value::FromText(ValueKind::Char, "\xE2\x82\xAC")},
        {"decimal", Value::FromText(ValueKind::Decimal, "-1.50")},
        {"date", Value::FromBits(ValueKind::DateTime, 0x48D78F306D3B0080ull)},
        {"span", Value::FromBits(ValueKind::TimeSpan, 10000000)},
        {"", Value(1)},
    };
    for (auto& [k, v] : entries) d.Set(k, v);
    d.Remove("empty");
    d.Set("again", Value(3));
    SaveDictionary back = Decode(Encode(d));
    EXPECT_EQ(EntriesOf(back), EntriesOf(d));
    EXPECT_EQ(back.Version(), d.Version());
    EXPECT_EQ(back.HashSize(), d.HashSize());
    // Encoding the decoded copy again must give the same bytes, which also covers state the
    // accessors do not show.
    EXPECT_EQ(Encode(back), Encode(d));
}

TEST(Codec, AFreshEmptyDictionaryHasNoPairsAndAnEmptiedOneHasAnEmptyArray) {
    SaveDictionary fresh;
    SaveDictionary emptied;
    emptied.Set("a", Value(1));
    emptied.Remove("a");
    // Both come back with no entries, so the difference lies in the stream: the emptied one is
    // longer because it still carries a pair array.
    for (const SaveDictionary* d : {&fresh, &emptied}) {
        SaveDictionary back = Decode(Encode(*d));
        EXPECT_EQ(back.Count(), 0u);
        EXPECT_EQ(back.HashSize(), d->HashSize());
        EXPECT_EQ(back.Version(), d->Version());
    }
    EXPECT_LT(Encode(fresh).size(), Encode(emptied).size());
}

// Streams another writer could produce for the same graph.
struct ValidCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Entries expected;
    // Both numbers are taken over from the stream rather than worked out from the entries: the
    // second case has two entries and version 9.
    int version;
    int hashSize;
};

std::vector<ValidCase> ValidCases() {
    std::vector<ValidCase> cases;
    {
        // Classes without member types: every member is a record of its own.
        Bytes s;
        s.header().u8(2).i32(1).str(kDict).i32(4).str("Version").str("Comparer").str("HashSize").str("KeyValuePairs");
        // Without declared types, a primitive must say what it is: 8 opens such a record, the
        // second 8 means Int32, then comes the value 1 or 3.
        s.u8(8).u8(8).i32(1).u8(9).i32(2).u8(8).u8(8).i32(3).u8(9).i32(3);
        s.u8(2).i32(2).str(kComparer).i32(0);
        s.u8(16).i32(3).i32(1);
        s.u8(2).i32(-4).str(kPair).i32(2).str("key").str("value").string(5, "k").u8(8).u8(9).i64(-5);
        s.end();
        cases.push_back({"untyped classes", s.b, {{"k", Value(std::int64_t{-5})}}, 1, 3});
    }
    {
        // The root last, forward references, one string shared by key and
        // value, and the pair records outside the array.
        Bytes s;
        s.header().string(10, "shared").u8(16).i32(3).i32(2).u8(9).i32(20).u8(9).i32(21);
        s.firstPair(20).u8(9).i32(10).u8(9).i32(10);
        s.pair(21, 20).string(22, "b").u8(8).u8(1).u8(1);
        s.comparer().dictionary(9, 7).end();
        cases.push_back({"other order", s.b, {{"shared", Value("shared")}, {"b", Value(true)}}, 9, 7});
    }
    {
        // Library records, a comparer of another library, pairs typed as a
        // class of that library, a library record between two pairs.
        Bytes s;
        s.header().u8(12).i32(70).str("Other.Lib, Version=1.0.0.0");
        s.dictionary(2, 3);
        s.u8(5).i32(2).str("Other.CaseComparer").i32(1).str("_ignoreCase").u8(0).u8(1).i32(70).u8(0);
        s.u8(7).i32(3).u8(0).i32(1).i32(2).u8(4).str(kPair).i32(70);
        s.firstPair(-4).string(5, "x").u8(8).u8(11).i32(0x3fc00000);
        // This record is not an element: if it were counted, the array of two would be full before
        // pair y.
        s.u8(12).i32(71).str("Unused.Lib");
        s.pair(-6, -4).string(7, "y").u8(10);
        s.end();
        cases.push_back({"libraries", s.b, {{"x", Value(1.5f)}, {"y", Value()}}, 2, 3});
    }
    {
        // A boxed primitive written as its class; a null run in an unrelated
        // object array.
        Bytes t;
        t.header().dictionary(1, 3).comparer().pairArray(1);
        // Instead of a primitive record, the value is an object of class System.Int32 whose single
        // member m_value holds 42. It has to decode to a plain Int32 value.
        t.firstPair(-4).string(5, "n").u8(4).i32(6).str("System.Int32").i32(1).str("m_value").u8(0).u8(8).i32(42);
        t.u8(16).i32(8).i32(3).u8(13).u8(3).end();
        cases.push_back({"boxed class", t.b, {{"n", Value(42)}}, 1, 3});
    }
    return cases;
}

TEST(Codec, ReadsWhateverRecordChoicesTheWriterMade) {
    for (const ValidCase& c : ValidCases()) {
        SCOPED_TRACE(c.name);
        SaveDictionary d;
        try {
            d = Decode(c.bytes);
        } catch (const DecodeError& e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(EntriesOf(d), c.expected);
        EXPECT_EQ(d.Version(), c.version);
        EXPECT_EQ(d.HashSize(), c.hashSize);
    }
}

struct BrokenCase {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string message;  // part of the error's message
    DecodeLimits limits{};
};

std::vector<BrokenCase> BrokenCases() {
    std::vector<BrokenCase> cases;
    const std::vector<std::uint8_t> real = DefaultSave();
    cases.push_back({"empty", {}, "empty file"});
    // The first cut, at 10 bytes, falls inside the 17-byte header; later ones land in whatever
    // record is there, so no message is fixed.
    for (std::size_t n = 10; n < real.size(); n += 10)
        cases.push_back({"truncated at " + std::to_string(n), {real.begin(), real.begin() + static_cast<long>(n)}, ""});
    cases.push_back({"no end record", {real.begin(), real.end() - 1}, "truncated"});
    {
        auto extra = real;
        extra.push_back(0);
        cases.push_back({"bytes after the end", extra, "after the end record"});
    }
    cases.push_back({"root is a string", Bytes().header().string(1, "x").end().b, "root is not a dictionary"});
    {
        Bytes s;
        s.header().u8(4).i32(1).str("System.Collections.Hashtable").i32(0).end();
        cases.push_back({"root of another class", s.b, "root is not a dictionary"});
    }
    {
        Bytes s;
        s.header().u8(4).i32(1).str(std::string("System.Collections.Generic.Dictionary`2[[System.Int32") + kLib +
                                      "],[System.Object" + kLib + "]]").i32(0).end();
        cases.push_back({"dictionary of int keys", s.b, "root is not a dictionary"});
    }
    // The five prefix bytes spell 2147483647, the largest signed 32-bit length. The prefix is well
    // formed, so it is the string limit that must refuse it.
    cases.push_back({"huge string length", Bytes().header().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x07).b, "exceeds the limit"});
    cases.push_back({"string longer than the file", Bytes().header().u8(6).i32(1).u8(0x80).u8(0x01).str("abc").b, "claims 128 bytes"});
    // With 7F as the fifth byte the length would need 35 bits, so the prefix itself is at fault
    // and not the size it gives.
    cases.push_back({"bad length prefix", Bytes().header().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x7F).b, "bad length prefix"});
    cases.push_back({"huge array", Bytes().header().u8(16).i32(1).i32(0x7FFFFFFF).end().b, "claims 2147483647 values"});
    cases.push_back({"huge member count", Bytes().header().u8(4).i32(1).str("X").i32(0x7FFFFFFF).end().b, "member count"});
    cases.push_back({"negative array length", Bytes().header().u8(16).i32(1).i32(-1).end().b, "negative array length"});
    {
        Bytes s;
        s.header().dictionary(1, 3).comparer().u8(16).i32(3).i32(2).u8(14).i32(1000).end();
        cases.push_back({"null run past the array", s.b, "a run of 1000 nulls"});
    }
    {
        // Arrays filled by runs of nulls, each claiming all the bytes left.
        Bytes s;
        s.header();
        // The claims run from 400 down to 10 and add up to 8200 slots, from a stream of 578 bytes.
        // The total has to be bounded, not just each array on its own.
        for (int i = 0; i < 40; ++i) s.u8(16).i32(i + 1).i32(400 - 10 * i).u8(14).i32(400 - 10 * i);
        s.end();
        cases.push_back({"null runs claiming memory", s.b, "more than the stream's size allows"});
    }
    {
        Bytes s;
        // Type 2 with two dimensions of length 1 holds a single pair, so the element count looks
        // right and the shape alone is what must be refused.
        s.header().dictionary(1, 3).comparer().u8(7).i32(3).u8(2).i32(2).i32(1).i32(1).u8(3).str(kPair);
        s.firstPair(-4).string(5, "k").u8(10).end();
        cases.push_back({"rectangular pair array", s.b, "not a one-dimensional array"});
    }
    {
        Bytes s;
        s.header().dictionary(1, 3).comparer().u8(7).i32(3).u8(3).i32(1).i32(1).i32(5).u8(3).str(kPair);
        s.firstPair(-4).string(5, "k").u8(10).end();
        cases.push_back({"pair array from index 5", s.b, "not a one-dimensional array"});
    }
    {
        // KeyValuePairs refers to the dictionary itself.
        Bytes s;
        s.header().u8(4).i32(1).str(kDict).i32(4).str("Version").str("Comparer").str("HashSize").str("KeyValuePairs");
        s.u8(0).u8(3).u8(0).u8(3).u8(8).str(kComparer).u8(8).str(kPair + "[]");
        s.i32(1).u8(9).i32(2).i32(3).u8(9).i32(1).comparer().end();
        cases.push_back({"reference cycle to the root", s.b, "not an array of pairs"});
    }
    {
        // The pair array holds itself.
        Bytes s;
        s.header().dictionary(1, 3).comparer().u8(16).i32(3).i32(1).u8(9).i32(3).end();
        cases.push_back({"array holding itself", s.b, "is not a key/value pair"});
    }
    {
        Bytes s;
        s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4).string(5, "k").u8(9).i32(1).end();
        cases.push_back({"value refers to the root", s.b, "unsupported type"});
    }
    {
        Bytes s;
        // References to later objects are legal, so a missing id can be known only when the stream
        // ends.
        s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4).string(5, "k").u8(9).i32(99).end();
        cases.push_back({"dangling reference", s.b, "never declares"});
    }
    {
        Bytes s;
        // The keys are separate string objects, 5 and 7, with the same text: duplicates are judged
        // by content, not by id.
        s.header().dictionary(2, 3).comparer().pairArray(2).firstPair(-4).string(5, "k").u8(10);
        s.pair(-6, -4).string(7, "k").u8(10).end();
        cases.push_back({"duplicate key", s.b, "duplicate key"});
    }
    {
        Bytes s;
        s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4).string(5, "k").u8(8).u8(1).u8(2).end();
        cases.push_back({"boolean byte 2", s.b, "neither 0 nor 1"});
    }
    {
        Bytes s;
        s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4).string(5, "k").u8(8).u8(18).end();
        cases.push_back({"bad primitive code", s.b, "bad primitive type"});
    }
    {
        Bytes s;
        // C3 opens a two-byte UTF-8 sequence and 28 is not a continuation byte.
        s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4).string(5, "\xC3\x28").u8(10).end();
        cases.push_back({"invalid UTF-8 key", s.b, "UTF-8"});
    }
    {
        Bytes s;
        s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4).string(5, "k").u8(10);
        s.string(5, "again").end();
        cases.push_back({"id declared twice", s.b, "declared twice"});
    }
    cases.push_back({"unknown record", Bytes().header().u8(0x30).b, "unknown record type 48"});
    cases.push_back({"method call", Bytes().header().u8(21).b, "unexpected record MethodCall"});
    cases.push_back({"wrong version", Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0).end().b, "unsupported format version"});
    cases.push_back({"no header", Bytes().end().b, "does not start with a header"});
    {
        Bytes s;
        s.header();
        for (int i = 0; i < 100; ++i) s.u8(16).i32(i + 1).i32(1);
        cases.push_back({"nesting too deep", s.b, "nested deeper"});
    }
    cases.push_back({"too many records", real, "more than 10 records", DecodeLimits{10, 1u << 20, 64}});
    {
        // A run of nulls fills a million slots from five bytes; the primitive
        // array after it only pays for the bytes the slots are checked against.
        constexpr int kSlots = 1 << 20;
        Bytes s;
        s.header().u8(16).i32(1).i32(kSlots).u8(14).i32(kSlots);
        s.u8(15).i32(2).i32(kSlots).u8(2);
        // The elements really are present, so the array's claimed length is honest and the refusal
        // has to come from the memory the null slots need.
        s.b.resize(s.b.size() + kSlots, 7);
        s.end();
        cases.push_back({"nulls that need more memory than the file allows", s.b,
                         "decoding would need more than"});
        // Byte arrays are checked and skipped, never stored slot by slot.
        Bytes bytes;
        bytes.header().u8(15).i32(1).i32(kSlots).u8(2);
        bytes.b.resize(bytes.b.size() + kSlots, 7);
        bytes.end();
        cases.push_back({"a big byte array as the root", bytes.b, "root is not a dictionary",
                         DecodeLimits{1u << 20, 1u << 20, 64, 1, 4096}});
    }
    // The seed is fixed and the output of mt19937 is set by the standard, so a failing random case
    // can be found again by its number.
    std::mt19937 rng(20261222);
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> junk(1 + rng() % 600);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        if (i % 2) std::copy(real.begin(), real.begin() + 17, junk.begin() + 0), junk.resize(std::max<std::size_t>(junk.size(), 17));
        cases.push_back({"random " + std::to_string(i), junk, ""});
    }
    return cases;
}

TEST(Codec, BrokenFilesAreTypedErrorsNamingWhereAndWhat) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.bytes, c.limits);
            ADD_FAILURE() << "decoded without error";
        } catch (const DecodeError& e) {
            EXPECT_LE(e.offset(), c.bytes.size());
            EXPECT_FALSE(e.record().empty());
            EXPECT_NE(std::string(e.what()).find(" at byte " + std::to_string(e.offset()) + " in record "), std::string::npos);
            if (!c.message.empty()) {
                EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
            }
        }
    }
}

TEST(Codec, LengthPrefixesChangeWidthAt128And16384Bytes) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    // Seven bits hold up to 127 and fourteen up to 16383, so the lengths on both sides of these
    // steps are tried. For 300000 the groups are 96, 39 and 18: 96 + 39 x 128 + 18 x 16384.
    const Case cases[] = {{127, {0x7F}},
                          {128, {0x80, 0x01}},
                          {16383, {0xFF, 0x7F}},
                          {16384, {0x80, 0x80, 0x01}},
                          {300000, {0xE0, 0xA7, 0x12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string key(c.length, 'k');
        SaveDictionary d;
        d.Set(key, Value(1));
        const std::vector<std::uint8_t> bytes = Encode(d);
        std::vector<std::uint8_t> expected = c.prefix;
        expected.insert(expected.end(), key.begin(), key.end());
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()),
                  bytes.end());
        SaveDictionary back = Decode(bytes);
        ASSERT_NE(back.Find(key), nullptr);
        // The reader takes the same prefix: a string written by hand decodes.
        Bytes s;
        s.header()
            .dictionary(1, 3)
            .comparer()
            .pairArray(1)
            .firstPair(-4)
            .string(5, key)
            .u8(8)
            .u8(8)
            .i32(9)
            .end();
        EXPECT_EQ(Decode(s.b).Find(key)->AsInt32(), 9);
    }
}

TEST(Codec, ErrorsNameTheRecordAndOffsetOfTheFault) {
    Bytes s;
    s.header().dictionary(1, 3).comparer().pairArray(1).firstPair(-4);
    // The key record takes 7 bytes: type, id, length and one character. The value record starts
    // there; its type byte and primitive code take two more, so the bad boolean 7 sits at valueAt
    // + 2, the offset the error must give.
    const std::size_t valueAt = s.b.size() + 1 + 4 + 2;  // after the key string record
    s.string(5, "k").u8(8).u8(1).u8(7).end();
    try {
        Decode(s.b);
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.record(), "MemberPrimitiveTyped");
        EXPECT_EQ(e.offset(), valueAt + 2);
    }
}

}  // namespace
}  // namespace Brindlex::StowVault::nrbf
