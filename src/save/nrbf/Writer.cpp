// Writing: the records the platform's serializer emits for the save
// dictionary, in its order. Object ids come from one counter: the dictionary
// is 1, its comparer 2, the pair array 3, then every pair (a value type, so
// its id is negated) and every string in the order they are written. The
// first pair carries the pair type's member list; the others refer to it.
// Strings are written once each, except the empty string, which the platform
// shares (see below).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "save/nrbf/Codec.h"
#include "save/nrbf/Format.h"

namespace Brindlex::StowVault::nrbf {

namespace {

constexpr std::string_view kLib = ", mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

struct Names {
    std::string dictionary, comparer, pair, pairArray;
    Names() {
        const std::string args = "[[System.String" + std::string(kLib) + "],[System.Object" + std::string(kLib) + "]]";
        dictionary = "System.Collections.Generic.Dictionary`2" + args;
        comparer = "System.Collections.Generic.GenericEqualityComparer`1[[System.String" + std::string(kLib) + "]]";
        pair = "System.Collections.Generic.KeyValuePair`2" + args;
        pairArray = pair + "[]";
    }
};

// Appends to a byte buffer grown by doubling; Finish trims it to the bytes
// written.
class Out {
public:
    explicit Out(std::vector<std::uint8_t>& b) : b_(b), n_(b.size()) {}
    void Byte(std::uint8_t v) {
        Room(1);
        b_[n_++] = v;
    }
    void Raw(const void* p, std::size_t n) {
        if (n == 0) return;
        Room(n);
        std::memcpy(b_.data() + n_, p, n);
        n_ += n;
    }
    void I32(std::int32_t v) { U64(static_cast<std::uint32_t>(v), 4); }
    void U64(std::uint64_t v, std::size_t n) {
        std::uint8_t t[8];
        for (std::size_t i = 0; i < 8; ++i) t[i] = static_cast<std::uint8_t>(v >> (8 * i));
        Raw(t, n);
    }
    void Str(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) {
            Byte(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        Byte(static_cast<std::uint8_t>(n));
        Raw(s.data(), s.size());
    }
    void Finish() { b_.resize(n_); }

private:
    void Room(std::size_t n) {
        if (n_ + n > b_.size()) Grow(n_ + n);
    }
    [[gnu::noinline]] void Grow(std::size_t need) { b_.resize(std::max(need, 2 * b_.size() + 64)); }

    std::vector<std::uint8_t>& b_;
    std::size_t n_;
};

// The constant part up to the dictionary's first member value.
std::vector<std::uint8_t> DictionaryHead(bool withPairs) {
    static const Names n;
    std::vector<std::uint8_t> b;
    Out o(b);
    o.Byte(kSerializedStreamHeader);
    o.I32(1);
    o.I32(-1);
    o.I32(1);
    o.I32(0);
    o.Byte(kSystemClassWithMembersAndTypes);
    o.I32(1);
    o.Str(n.dictionary);
    o.I32(withPairs ? 4 : 3);
    o.Str("Version");
    o.Str("Comparer");
    o.Str("HashSize");
    if (withPairs) o.Str("KeyValuePairs");
    o.Byte(kBinaryPrimitive);
    o.Byte(kBinarySystemClass);
    o.Byte(kBinaryPrimitive);
    if (withPairs) o.Byte(kBinarySystemClass);
    o.Byte(static_cast<std::uint8_t>(ValueKind::Int32));
    o.Str(n.comparer);
    o.Byte(static_cast<std::uint8_t>(ValueKind::Int32));
    if (withPairs) o.Str(n.pairArray);
    o.Finish();
    return b;
}

std::vector<std::uint8_t> ComparerRecord() {
    static const Names n;
    std::vector<std::uint8_t> b;
    Out o(b);
    o.Byte(kSystemClassWithMembersAndTypes);
    o.I32(2);
    o.Str(n.comparer);
    o.I32(0);
    o.Finish();
    return b;
}

std::vector<std::uint8_t> ArrayTypeTail() {
    static const Names n;
    std::vector<std::uint8_t> b;
    Out o(b);
    o.Byte(kBinarySystemClass);
    o.Str(n.pair);
    o.Finish();
    return b;
}

std::vector<std::uint8_t> FirstPairHead() {
    static const Names n;
    std::vector<std::uint8_t> b;
    Out o(b);
    o.Str(n.pair);
    o.I32(2);
    o.Str("key");
    o.Str("value");
    o.Byte(kBinaryString);
    o.Byte(kBinaryObject);
    o.Finish();
    return b;
}

}  // namespace

void EncodeTo(const SaveDictionary& data, std::vector<std::uint8_t>& out) {
    static const std::vector<std::uint8_t> headPairs = DictionaryHead(true);
    static const std::vector<std::uint8_t> headEmpty = DictionaryHead(false);
    static const std::vector<std::uint8_t> comparer = ComparerRecord();
    static const std::vector<std::uint8_t> arrayTail = ArrayTypeTail();
    static const std::vector<std::uint8_t> firstPair = FirstPairHead();

    // The platform writes the pairs only once the dictionary has buckets.
    const bool withPairs = data.HashSize() != 0;
    out.clear();
    out.reserve(1600 + data.Count() * 48);
    Out o(out);
    const auto& head = withPairs ? headPairs : headEmpty;
    o.Raw(head.data(), head.size());
    o.I32(data.Version());
    o.Byte(kMemberReference);
    o.I32(2);
    o.I32(data.HashSize());
    if (withPairs) {
        o.Byte(kMemberReference);
        o.I32(3);
    }
    o.Raw(comparer.data(), comparer.size());
    if (withPairs) {
        o.Byte(kBinaryArray);
        o.I32(3);
        o.Byte(0);  // single-dimensional
        o.I32(1);   // rank
        o.I32(static_cast<std::int32_t>(data.Count()));
        o.Raw(arrayTail.data(), arrayTail.size());
        std::int32_t id = 3;
        std::int32_t pairMetadata = 0;
        // The platform has one empty string object, so every empty string
        // after the first is a reference to it. Its writer draws an id for
        // every lookup of a known object, except a repeat of the object it
        // looked up last (value-type pairs are not looked up).
        std::int32_t emptyString = 0;
        bool lastWasEmpty = false;
        auto string = [&](const std::string& s) {
            if (s.empty() && emptyString != 0) {
                o.Byte(kMemberReference);
                o.I32(emptyString);
                if (!lastWasEmpty) ++id;
                lastWasEmpty = true;
                return;
            }
            o.Byte(kBinaryObjectString);
            o.I32(++id);
            o.Str(s);
            if (s.empty()) emptyString = id;
            lastWasEmpty = s.empty();
        };
        data.ForEach([&](const SaveDictionary::Entry& e) {
            const std::int32_t pairId = -(++id);
            if (pairMetadata == 0) {
                pairMetadata = pairId;
                o.Byte(kSystemClassWithMembersAndTypes);
                o.I32(pairId);
                o.Raw(firstPair.data(), firstPair.size());
            } else {
                o.Byte(kClassWithId);
                o.I32(pairId);
                o.I32(pairMetadata);
            }
            string(e.key);
            const Value& v = e.value;
            switch (v.kind()) {
                case ValueKind::Null: o.Byte(kObjectNull); break;
                case ValueKind::String: string(v.text()); break;
                case ValueKind::Char:
                    o.Byte(kMemberPrimitiveTyped);
                    o.Byte(static_cast<std::uint8_t>(v.kind()));
                    o.Raw(v.text().data(), v.text().size());
                    break;
                case ValueKind::Decimal:
                    o.Byte(kMemberPrimitiveTyped);
                    o.Byte(static_cast<std::uint8_t>(v.kind()));
                    o.Str(v.text());
                    break;
                default:
                    o.Byte(kMemberPrimitiveTyped);
                    o.Byte(static_cast<std::uint8_t>(v.kind()));
                    o.U64(v.bits(), FixedSize(v.kind()));
                    break;
            }
        });
    }
    o.Byte(kMessageEnd);
    o.Finish();
}

std::vector<std::uint8_t> Encode(const SaveDictionary& data) {
    std::vector<std::uint8_t> out;
    EncodeTo(data, out);
    return out;
}

}  // namespace Brindlex::StowVault::nrbf
