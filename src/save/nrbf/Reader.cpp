// Reading: one pass over the bytes builds a flat table of the objects the
// stream declares (classes, arrays, strings) with their member values, then
// the save dictionary is taken from that table by following references from
// the root. Nested records are filled through an explicit stack of frames, so
// the input never drives recursion; every table entry is reserved only after
// checking that the bytes left can hold it.
//
// [SECTION] Errors and cursor
// [SECTION] Object table
// [SECTION] Parse
// [SECTION] Graph to dictionary
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "save/nrbf/Codec.h"
#include "save/nrbf/Format.h"

namespace Brindlex::StowVault::nrbf {

// [SECTION] Errors and cursor

DecodeError::DecodeError(std::string message, std::size_t offset, std::string record)
    : std::runtime_error(message + " at byte " + std::to_string(offset) + " in record " + record),
      message_(std::move(message)),
      offset_(offset),
      record_(std::move(record)) {}

namespace {

// Falls back to "stream" for a code it does not know. Cursor uses -1 for that state, before a
// record type has been read.
const char* RecordName(int type) {
    switch (type) {
        case kSerializedStreamHeader: return "SerializedStreamHeader";
        case kClassWithId: return "ClassWithId";
        case kSystemClassWithMembers: return "SystemClassWithMembers";
        case kClassWithMembers: return "ClassWithMembers";
        case kSystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
        case kClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
        case kBinaryObjectString: return "BinaryObjectString";
        case kBinaryArray: return "BinaryArray";
        case kMemberPrimitiveTyped: return "MemberPrimitiveTyped";
        case kMemberReference: return "MemberReference";
        case kObjectNull: return "ObjectNull";
        case kMessageEnd: return "MessageEnd";
        case kBinaryLibrary: return "BinaryLibrary";
        case kObjectNullMultiple256: return "ObjectNullMultiple256";
        case kObjectNullMultiple: return "ObjectNullMultiple";
        case kArraySinglePrimitive: return "ArraySinglePrimitive";
        case kArraySingleObject: return "ArraySingleObject";
        case kArraySingleString: return "ArraySingleString";
        case kMethodCall: return "MethodCall";
        case kMethodReturn: return "MethodReturn";
        default: return "stream";
    }
}

// Codes 1 to 16 are the kinds that can be encoded inline, apart from 4, for which ValueKind has no
// member. Null (17) and String (18) are refused because they arrive as records of their own.
// ReadPrimitive relies on this check having passed.
bool ValidPrimitive(std::uint8_t k) { return k >= 1 && k <= 16 && k != 4; }

// Reads the input strictly forward and checks each read against the bytes left before touching
// them. pos_ stays within the size, which lets left() subtract without wrapping. The views it
// returns point into the input, so the bytes must outlive every use of the tables.
class Cursor {
public:
    // The limits are kept by reference, so the DecodeLimits object has to live as long as the
    // cursor. The default argument of Decode does, since a temporary lasts until the full call
    // expression ends.
    Cursor(std::span<const std::uint8_t> b, const DecodeLimits& l) : b_(b), limits_(l) {}

    std::size_t pos() const { return pos_; }
    std::size_t left() const { return b_.size() - pos_; }
    std::size_t size() const { return b_.size(); }
    bool AtEnd() const { return pos_ == b_.size(); }

    // The record whose bytes are being read, for error messages.
    void Enter(int recordType) { record_ = recordType; }
    // Reports the current position, which is just past whatever was read last. FailAt takes an
    // offset saved earlier, so the message can point at the start of the bad field.
    [[noreturn]] void Fail(const std::string& why) const { throw DecodeError(why, pos_, RecordName(record_)); }
    [[noreturn]] void FailAt(const std::string& why, std::size_t at) const {
        throw DecodeError(why, at, RecordName(record_));
    }

    // Compares n with what is left instead of adding it to the position, so a huge n cannot wrap
    // around. It consumes nothing.
    void Need(std::size_t n, const char* what) const {
        if (n > left())
            Fail(std::string("truncated: ") + what + " needs " + std::to_string(n) + " bytes, " +
                 std::to_string(left()) + " left");
    }
    std::uint8_t U8(const char* what) {
        Need(1, what);
        return b_[pos_++];
    }
    // Least significant byte first and zero-extended: the bytes 01 02 give 0x0201, which is 513. n
    // must be at most 8, or the shift would pass the width of the result; callers pass 4 or a
    // FixedSize.
    std::uint64_t UN(std::size_t n, const char* what) {
        Need(n, what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    std::int32_t I32(const char* what) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(UN(4, what))); }
    // A count that must be >= 0.
    std::int32_t Count(const char* what) {
        std::size_t at = pos_;
        std::int32_t n = I32(what);
        if (n < 0) FailAt(std::string("negative ") + what + " " + std::to_string(n), at);
        return n;
    }

    // A string starts with its byte length in groups of seven bits, lowest group first; the top
    // bit of a byte says that another follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. The
    // returned view leaves the prefix out, and errors point at the prefix.
    std::string_view Str(const char* what) {
        std::size_t at = pos_;
        std::uint32_t len = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = U8(what);
            // The fifth byte may add only three bits, so the length stays within 31 bits. A set
            // continuation bit also makes the byte larger than 0x07, which ends the loop after
            // five bytes at most.
            if (shift == 28 && b > 0x07) FailAt(std::string("bad length prefix of ") + what, at);
            len |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > limits_.maxStringBytes)
            FailAt(std::string(what) + " of " + std::to_string(len) + " bytes exceeds the limit of " +
                       std::to_string(limits_.maxStringBytes),
                   at);
        // Both length checks come before the view is made, so a false length cannot form a view
        // past the end of the input.
        if (len > left())
            FailAt(std::string(what) + " claims " + std::to_string(len) + " bytes, " +
                       std::to_string(left()) + " left",
                   at);
        std::string_view s(reinterpret_cast<const char*>(b_.data() + pos_), len);
        if (!ValidUtf8(s)) FailAt(std::string(what) + " is not valid UTF-8", at);
        pos_ += len;
        return s;
    }

    // One UTF-8 encoded character (the Char primitive).
    std::string_view Char() {
        std::size_t at = pos_;
        std::uint8_t lead = U8("Char");
        // The lead byte alone gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. For C3 A9, C3 >> 5 is 6, so n is 2 and one more byte is needed. Zero
        // marks a continuation byte or an invalid lead.
        std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (n == 0) FailAt("bad UTF-8 lead byte of a Char", at);
        Need(n - 1, "Char");
        std::string_view s(reinterpret_cast<const char*>(b_.data() + at), n);
        if (!ValidUtf8(s)) FailAt("Char is not valid UTF-8", at);
        // U8 has already moved one byte on, so the position is set from the start of the character
        // and not advanced by n.
        pos_ = at + n;
        return s;
    }

    // Accepts just the shortest encoding of each code point, so two different byte sequences
    // cannot stand for the same text. An empty string is valid.
    static bool ValidUtf8(std::string_view s) {
        std::size_t i = 0;
        const std::size_t n = s.size();
        while (i < n) {
            // Type names are long and ASCII: skip eight plain bytes at a time.
            if (i + 8 <= n) {
                // memcpy loads the eight bytes without needing alignment. The mask tests the top
                // bit of each byte, so byte order does not matter. When one is set, the code below
                // handles a single character and the loop then tries the fast path again.
                std::uint64_t word;
                std::memcpy(&word, s.data() + i, 8);
                if ((word & 0x8080808080808080ull) == 0) {
                    i += 8;
                    continue;
                }
            }
            auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            std::size_t len;
            std::uint32_t cp;
            if ((c >> 5) == 0x6) len = 2, cp = c & 0x1F;
            else if ((c >> 4) == 0xE) len = 3, cp = c & 0x0F;
            else if ((c >> 3) == 0x1E) len = 4, cp = c & 0x07;
            else return false;
            if (i + len > n) return false;
            for (std::size_t k = 1; k < len; ++k) {
                auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc >> 6) != 0x2) return false;
                cp = (cp << 6) | (cc & 0x3F);
            }
            // Refuses overlong forms: C0 80 has length 2 but decodes to 0, which is below 0x80 and
            // belongs in one byte.
            if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
            // Refuses values above Unicode's last code point and the halves of surrogate pairs,
            // which UTF-8 does not encode.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            i += len;
        }
        return true;
    }

    const DecodeLimits& limits() const { return limits_; }
    int record() const { return record_; }

private:
    std::span<const std::uint8_t> b_;
    const DecodeLimits& limits_;
    std::size_t pos_ = 0;
    int record_ = -1;
};

// [SECTION] Object table

// A member or element value as the stream gave it.
struct Val {
    // Unset is what ReserveValues leaves in a new slot. A completed parse has none left, because a
    // frame is popped only when all its values have been read.
    enum Tag : std::uint8_t { Unset, Null, Prim, Ref } tag = Unset;
    ValueKind kind = ValueKind::Null;  // for Prim
    std::uint64_t bits = 0;            // fixed-size primitives
    std::string_view text;             // Char bytes, Decimal text
    std::int32_t ref = 0;              // for Ref
};

struct MemberType {
    std::uint8_t binary = kBinaryObject;
    std::uint8_t primitive = 0;  // for Primitive and PrimitiveArray
};

// One class layout, shared by the objects whose ClassWithId record refers to it. Its members are a
// range in two parallel vectors, so one firstMember index has to fit both.
struct ClassInfo {
    std::string_view name;
    std::uint32_t firstMember = 0;  // into Graph::memberNames / memberTypes
    std::uint32_t memberCount = 0;
    // False when the record carried no member types; ReadMember then treats each member as an
    // object.
    bool typed = false;
};

// One declared object; which fields count depends on type. Values are a range of indexes and not
// pointers, since Graph::values moves as it grows. offset and record feed later error messages,
// and Builder also recognises string arrays by record.
struct Obj {
    enum Type : std::uint8_t { Class, String, Array } type = Class;
    std::uint8_t record = 0;
    std::int32_t id = 0;
    std::size_t offset = 0;
    std::uint32_t classInfo = 0;  // Class
    std::string_view text;        // String
    std::uint32_t firstValue = 0; // Class, Array: into Graph::values
    std::uint32_t valueCount = 0;
    bool vector = true;            // Array: one dimension from index 0
    bool primitives = false;       // Array of primitives: checked, not stored
};

// Flat tables joined by indexes: byId leads to objects, and objects lead to classes and values.
// The text in them is views into the bytes of the current Decode, so the contents mean nothing
// once that call ends.
struct Graph {
    std::vector<Obj> objects;
    std::vector<Val> values;
    std::vector<ClassInfo> classes;
    std::vector<std::string_view> memberNames;
    std::vector<MemberType> memberTypes;
    std::vector<std::pair<std::int32_t, std::uint32_t>> byId;  // sorted once parsing ends
    std::unordered_map<std::int32_t, std::uint32_t> classById;  // records that declare a class
    std::unordered_map<std::int32_t, std::string_view> libraries;

    // The vectors keep their capacity, which is what makes reuse between calls cheap. It has to
    // run before each parse, because a decode that throws leaves its partial tables behind; a new
    // table must be cleared here too.
    void Clear() {
        objects.clear();
        values.clear();
        classes.clear();
        memberNames.clear();
        memberTypes.clear();
        byId.clear();
        classById.clear();
        libraries.clear();
        rootId = 0;
    }

    // A binary search, so it works only once Run has sorted byId. Searching for (id, 0) lands on
    // the first entry with that id, whatever its object index. Returns null for an id that was
    // never declared.
    const Obj* Find(std::int32_t id) const {
        auto it = std::lower_bound(byId.begin(), byId.end(), std::make_pair(id, std::uint32_t{0}));
        return it != byId.end() && it->first == id ? &objects[it->second] : nullptr;
    }
    std::int32_t rootId = 0;
};

// [SECTION] Parse

struct Frame {
    // An index into Graph::objects and not a pointer, because that vector may move while nested
    // records are read.
    std::uint32_t object;
    // Position of the next value, counted from 0 within the object; the frame is done when this
    // equals valueCount.
    std::uint32_t next;
    MemberType element;  // arrays: the element type; classes use their member types
    bool isArray;
};

// Fills a Graph in one pass. Each object record appends one Obj and, if it has values to store, a
// frame; Run then works on the top frame, so a nested object is finished before its parent goes
// on. References are stored unresolved, so one may come before the object it names.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Graph& into)
        : c_(bytes, limits),
          g_(into),
          budget_(limits.memoryBase + limits.memoryPerByte * bytes.size()) {}

    // The end record is looked for only when no frame is open, so it cannot close a half-read
    // object. The checks that need the whole stream, such as repeated ids, follow the loop.
    void Run() {
        c_.Enter(kSerializedStreamHeader);
        if (c_.AtEnd()) c_.Fail("empty file");
        std::uint8_t first = c_.U8("record type");
        if (first != kSerializedStreamHeader) c_.FailAt("the stream does not start with a header record", 0);
        g_.rootId = c_.I32("root id");
        // Read just to move past it; the value is not used.
        c_.I32("header id");
        std::int32_t major = c_.I32("major version");
        std::int32_t minor = c_.I32("minor version");
        if (major != 1 || minor != 0)
            c_.Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));

        for (;;) {
            if (!stack_.empty()) {
                Frame& f = stack_.back();
                const Obj& o = g_.objects[f.object];
                // A frame whose last value opened a nested object is popped only after that object
                // is done, so until then it still counts toward the depth limit.
                if (f.next == o.valueCount) {
                    stack_.pop_back();
                    continue;
                }
                ReadMember();
                continue;
            }
            std::size_t at = c_.pos();
            std::uint8_t type = NextRecord();
            if (type == kMessageEnd) break;
            // References, nulls and boxed primitives make sense only as values of an object, so
            // the top level takes just the records that declare one.
            if (!DeclaresObject(type)) c_.FailAt(std::string("unexpected record ") + RecordName(type) + " at the top level", at);
            ReadObjectRecord(type, at);
        }
        if (!c_.AtEnd()) c_.Fail(std::to_string(c_.left()) + " unexpected bytes after the end record");
        // Sorts by id and then by object index, which lets Find search and makes equal ids
        // neighbours. NewObject does not look for repeats, so those of strings, arrays and
        // ClassWithId objects come to light here.
        std::sort(g_.byId.begin(), g_.byId.end());
        for (std::size_t i = 1; i < g_.byId.size(); ++i) {
            if (g_.byId[i].first != g_.byId[i - 1].first) continue;
            // The higher index was declared later, so the error points at the second declaration.
            const Obj& later = g_.objects[std::max(g_.byId[i].second, g_.byId[i - 1].second)];
            throw DecodeError("object id " + std::to_string(later.id) + " declared twice", later.offset,
                              RecordName(later.record));
        }
    }

private:
    // ReadObjectRecord must handle each code listed here. It sends whatever is not a string or
    // array to ReadClass, so a code added here without a case there would be read as a class.
    static bool DeclaresObject(std::uint8_t t) {
        switch (t) {
            case kClassWithId:
            case kSystemClassWithMembers:
            case kClassWithMembers:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes:
            case kBinaryObjectString:
            case kBinaryArray:
            case kArraySinglePrimitive:
            case kArraySingleObject:
            case kArraySingleString: return true;
            default: return false;
        }
    }

    // Reads a record type byte, consuming any library records before it.
    std::uint8_t NextRecord() {
        // Library records may stand before another record, even between the values of an object,
        // so they are absorbed here and callers do not see them. Each one counts toward
        // maxRecords; primitives stored without a record byte do not.
        for (;;) {
            std::size_t at = c_.pos();
            // Reset before the type byte is read, so a stream that ends here is reported against
            // "stream" and not against the previous record.
            c_.Enter(-1);
            std::uint8_t type = c_.U8("record type");
            c_.Enter(type);
            if (++records_ > c_.limits().maxRecords)
                c_.FailAt("more than " + std::to_string(c_.limits().maxRecords) + " records", at);
            if (type != kBinaryLibrary) {
                // The codes between ArraySingleString and MethodCall are a gap in the format. The
                // two method records pass this test, but neither the top level nor a member value
                // accepts them.
                if (type > kMethodReturn || (type > kArraySingleString && type < kMethodCall))
                    c_.FailAt("unknown record type " + std::to_string(type), at);
                return type;
            }
            std::int32_t id = c_.I32("library id");
            std::string_view name = c_.Str("library name");
            if (!g_.libraries.emplace(id, name).second)
                c_.FailAt("library id " + std::to_string(id) + " declared twice", at);
        }
    }

    // Counts the table memory a record takes and refuses the stream once it
    // passes the budget, before the tables grow.
    void Charge(std::size_t bytes, std::size_t at) {
        // With the default limits a stream of 1000 bytes may charge up to 1048576 + 8 * 1000 =
        // 1056576 bytes. The total only grows while parsing.
        charged_ += bytes;
        if (charged_ > budget_)
            c_.FailAt("decoding would need more than " + std::to_string(budget_ >> 10) + " KiB, " +
                          std::to_string(c_.limits().memoryPerByte) + " times the file's size",
                      at);
    }

    // Returns an index because a reference would dangle once objects grows again. The byId entry
    // takes the current size as its index, so it has to be added before the push_back.
    std::uint32_t NewObject(Obj::Type type, std::uint8_t record, std::int32_t id, std::size_t at) {
        Charge(sizeof(Obj) + sizeof(g_.byId[0]), at);
        g_.byId.emplace_back(id, static_cast<std::uint32_t>(g_.objects.size()));
        Obj o;
        o.type = type;
        o.record = record;
        o.id = id;
        o.offset = at;
        g_.objects.push_back(o);
        return static_cast<std::uint32_t>(g_.objects.size() - 1);
    }

    // Reserves `count` value slots for an object, after checking the bytes left
    // can hold them (every value takes at least one byte). Runs of nulls fill
    // many slots from a few bytes, so all slots together are also bounded by
    // the stream's size: memory stays linear in the input.
    void ReserveValues(std::uint32_t object, std::int64_t count, std::size_t at, const char* what) {
        if (count > static_cast<std::int64_t>(c_.left()))
            c_.FailAt(std::string(what) + " claims " + std::to_string(count) + " values, " +
                          std::to_string(c_.left()) + " bytes left",
                      at);
        // In a 200-byte stream with 150 slots already taken, 60 more are refused, since 210
        // exceeds 200, even when 60 bytes are still left.
        if (g_.values.size() + static_cast<std::size_t>(count) > c_.size())
            c_.FailAt(std::string(what) + " claims " + std::to_string(count) +
                          " values, more than the stream's size allows in all",
                      at);
        Charge(static_cast<std::size_t>(count) * sizeof(Val), at);
        // The whole range is reserved at once at the end of values, so an object's values stay
        // contiguous even though nested objects reserve theirs before it is complete.
        Obj& o = g_.objects[object];
        o.firstValue = static_cast<std::uint32_t>(g_.values.size());
        o.valueCount = static_cast<std::uint32_t>(count);
        g_.values.resize(g_.values.size() + static_cast<std::size_t>(count));
    }

    void Push(std::uint32_t object, bool isArray, MemberType element = {}) {
        // Tested before the value count, so even an object without values is refused at the limit:
        // with the default of 64, it fails when 64 frames are already open.
        if (stack_.size() >= c_.limits().maxDepth)
            c_.Fail("records nested deeper than " + std::to_string(c_.limits().maxDepth));
        // An object without values needs no frame, as there is nothing more to read for it.
        if (g_.objects[object].valueCount > 0) stack_.push_back({object, 0, element, isArray});
    }

    // Consumes the extra data that some type codes carry: a primitive kind, a class name, or a
    // class name with a library id. Names are read to step over them, and the result keeps just
    // the code and the primitive kind. The other codes carry nothing.
    MemberType ReadMemberTypeInfo(std::uint8_t binary) {
        MemberType t;
        t.binary = binary;
        switch (binary) {
            case kBinaryPrimitive:
            case kBinaryPrimitiveArray: {
                std::size_t at = c_.pos();
                t.primitive = c_.U8("primitive type");
                if (!ValidPrimitive(t.primitive)) c_.FailAt("bad primitive type " + std::to_string(t.primitive), at);
                break;
            }
            case kBinarySystemClass: c_.Str("class name"); break;
            case kBinaryClass: {
                c_.Str("class name");
                std::size_t at = c_.pos();
                std::int32_t lib = c_.I32("library id");
                if (!g_.libraries.contains(lib)) c_.FailAt("unknown library id " + std::to_string(lib), at);
                break;
            }
            default: break;
        }
        return t;
    }

    // Class records: the class information, optional member types, then the
    // values follow as a frame.
    void ReadClass(std::uint8_t type, std::size_t at) {
        std::int32_t id = c_.I32("object id");
        std::uint32_t info;
        // ClassWithId reuses a layout given earlier and carries only its own id and the id of the
        // object whose record spelled the class out. Only such full records enter classById, so a
        // metadata id that names another ClassWithId object is refused.
        if (type == kClassWithId) {
            std::size_t metaAt = c_.pos();
            std::int32_t meta = c_.I32("metadata id");
            auto it = g_.classById.find(meta);
            if (it == g_.classById.end())
                c_.FailAt("metadata id " + std::to_string(meta) + " names no earlier class", metaAt);
            info = it->second;
        } else {
            ClassInfo ci;
            ci.name = c_.Str("class name");
            std::size_t countAt = c_.pos();
            std::int32_t count = c_.Count("member count");
            // Each member name takes at least its length byte, so a count above the bytes left
            // cannot be true. The test comes before memory is taken for the members.
            if (count > static_cast<std::int64_t>(c_.left()))
                c_.FailAt("member count " + std::to_string(count) + " exceeds the bytes left", countAt);
            Charge(sizeof(ClassInfo) + static_cast<std::size_t>(count) *
                                           (sizeof(std::string_view) + sizeof(MemberType)),
                   at);
            ci.firstMember = static_cast<std::uint32_t>(g_.memberNames.size());
            ci.memberCount = static_cast<std::uint32_t>(count);
            for (std::int32_t i = 0; i < count; ++i) g_.memberNames.push_back(c_.Str("member name"));
            ci.typed = type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes;
            // Done for untyped classes as well, to keep this vector parallel to memberNames;
            // otherwise the next class's firstMember would point at the wrong types.
            g_.memberTypes.resize(g_.memberNames.size());
            if (ci.typed) {
                c_.Need(static_cast<std::size_t>(count), "member types");
                // All type codes come first and their extra data follows in the same order, so the
                // codes are held until the second loop. For members typed primitive, string,
                // primitive, the stream has three codes and then two primitive kinds.
                std::vector<std::uint8_t> binaries(static_cast<std::size_t>(count));
                for (auto& b : binaries) {
                    std::size_t bAt = c_.pos();
                    b = c_.U8("member type");
                    if (b > kBinaryPrimitiveArray) c_.FailAt("bad member type " + std::to_string(b), bAt);
                }
                for (std::int32_t i = 0; i < count; ++i)
                    g_.memberTypes[ci.firstMember + static_cast<std::uint32_t>(i)] = ReadMemberTypeInfo(binaries[static_cast<std::size_t>(i)]);
            }
            if (type == kClassWithMembers || type == kClassWithMembersAndTypes) {
                std::size_t libAt = c_.pos();
                std::int32_t lib = c_.I32("library id");
                if (!g_.libraries.contains(lib)) c_.FailAt("unknown library id " + std::to_string(lib), libAt);
            }
            info = static_cast<std::uint32_t>(g_.classes.size());
            g_.classes.push_back(ci);
            // The layout is registered under the id of the object that declares it, which is the
            // id later ClassWithId records name.
            if (!g_.classById.emplace(id, info).second)
                c_.FailAt("object id " + std::to_string(id) + " declared twice", at);
        }
        // The order matters: the object must exist before its values are reserved, and Push reads
        // the valueCount that ReserveValues sets.
        std::uint32_t obj = NewObject(Obj::Class, type, id, at);
        g_.objects[obj].classInfo = info;
        ReserveValues(obj, g_.classes[info].memberCount, at, "class");
        Push(obj, false);
    }

    void ReadArray(std::uint8_t type, std::size_t at) {
        std::int32_t id = c_.I32("object id");
        MemberType element;
        std::int64_t length = 0;
        bool vector = true;
        if (type == kBinaryArray) {
            std::size_t kindAt = c_.pos();
            std::uint8_t shape = c_.U8("array type");
            if (shape > 5) c_.FailAt("bad array type " + std::to_string(shape), kindAt);
            std::int32_t rank = c_.Count("rank");
            if (rank < 1 || rank > 32) c_.Fail("bad array rank " + std::to_string(rank));
            length = 1;
            for (std::int32_t i = 0; i < rank; ++i) {
                length *= c_.Count("array length");
                // Once the product passes the bytes left it is cut to one more than them. That
                // still fails the later size check but keeps the next multiplication within 64
                // bits. A later length of 0 still brings the product to 0.
                if (length > static_cast<std::int64_t>(c_.left())) length = static_cast<std::int64_t>(c_.left()) + 1;
            }
            vector = rank == 1 && (shape == 0 || shape == 3);
            // Shapes 3 to 5 carry one lower bound per dimension. All of them must be read, even
            // once vector is false, to keep the position right. A bound other than 0 is accepted
            // here, and Builder refuses the array if it is used for the pairs.
            if (shape >= 3)
                for (std::int32_t i = 0; i < rank; ++i)
                    if (c_.I32("lower bound") != 0) vector = false;
            std::size_t tAt = c_.pos();
            std::uint8_t binary = c_.U8("element type");
            if (binary > kBinaryPrimitiveArray) c_.FailAt("bad element type " + std::to_string(binary), tAt);
            element = ReadMemberTypeInfo(binary);
        } else {
            length = c_.Count("array length");
            if (type == kArraySinglePrimitive) {
                std::size_t pAt = c_.pos();
                element.binary = kBinaryPrimitive;
                element.primitive = c_.U8("primitive type");
                if (!ValidPrimitive(element.primitive)) c_.FailAt("bad primitive type " + std::to_string(element.primitive), pAt);
            } else {
                element.binary = type == kArraySingleString ? kBinaryString : kBinaryObject;
            }
        }
        std::uint32_t obj = NewObject(Obj::Array, type, id, at);
        g_.objects[obj].vector = vector;
        if (element.binary == kBinaryPrimitive) {
            // Every element is read and checked here; none is kept.
            if (length > static_cast<std::int64_t>(c_.left()))
                c_.FailAt("array claims " + std::to_string(length) + " values, " +
                              std::to_string(c_.left()) + " bytes left",
                          at);
            // Its valueCount stays 0 because nothing is stored, so without this flag Builder would
            // take it for an empty array of pairs.
            g_.objects[obj].primitives = true;
            for (std::int64_t i = 0; i < length; ++i) ReadPrimitive(element.primitive);
            return;
        }
        ReserveValues(obj, length, at, "array");
        Push(obj, true, element);
    }

    // Adds exactly one object, at the end of g_.objects, and ReadMember depends on that to find a
    // nested object's id. Apart from primitive arrays, the values are left for Run to read through
    // the frame. The type must have passed DeclaresObject, since the default case assumes a class.
    void ReadObjectRecord(std::uint8_t type, std::size_t at) {
        switch (type) {
            case kBinaryObjectString: {
                std::int32_t id = c_.I32("object id");
                std::string_view s = c_.Str("string");
                std::uint32_t obj = NewObject(Obj::String, type, id, at);
                g_.objects[obj].text = s;
                break;
            }
            case kBinaryArray:
            case kArraySinglePrimitive:
            case kArraySingleObject:
            case kArraySingleString: ReadArray(type, at); break;
            default: ReadClass(type, at); break;
        }
    }

    // The kind must have passed ValidPrimitive. Numbers, floats and dates are kept as raw bits and
    // not interpreted, so they reach the dictionary with the encoding they had in the stream.
    Val ReadPrimitive(std::uint8_t kind) {
        Val v;
        v.tag = Val::Prim;
        v.kind = static_cast<ValueKind>(kind);
        switch (v.kind) {
            case ValueKind::Char: v.text = c_.Char(); break;
            case ValueKind::Decimal: {
                std::size_t at = c_.pos();
                v.text = c_.Str("Decimal");
                if (!IsDecimalText(v.text)) c_.FailAt("bad Decimal text", at);
                break;
            }
            case ValueKind::Boolean: {
                std::size_t at = c_.pos();
                v.bits = c_.U8("Boolean");
                if (v.bits > 1) c_.FailAt("Boolean byte " + std::to_string(v.bits) + " is neither 0 nor 1", at);
                break;
            }
            // Char, Decimal and Boolean are handled above, so FixedSize is not 0 here. KindName
            // returns string literals for these kinds, which makes data() a terminated C string.
            default: v.bits = c_.UN(FixedSize(v.kind), KindName(v.kind).data()); break;
        }
        return v;
    }

    // Checks the form alone, as the text is kept as it came. "-12.50", "5." and ".5" pass; "-",
    // "+1", "1.2.3" and text longer than 64 characters do not.
    static bool IsDecimalText(std::string_view s) {
        std::size_t i = 0;
        if (i < s.size() && s[i] == '-') ++i;
        bool digits = false, dot = false;
        for (; i < s.size(); ++i) {
            if (s[i] >= '0' && s[i] <= '9') digits = true;
            else if (s[i] == '.' && !dot) dot = true;
            else return false;
        }
        return digits && s.size() <= 64;
    }

    // The next value of the frame on top of the stack.
    void ReadMember() {
        Frame& f = stack_.back();
        // Copied out of the frame because the vectors behind f and o may move once a nested object
        // is read.
        const std::uint32_t objIndex = f.object;
        const Obj& o = g_.objects[objIndex];
        MemberType t = f.element;
        // An array has one element type for all its slots, while a class looks its type up by
        // member position. A class without types falls back to the object type, whose values come
        // as records, so its primitives have to be boxed.
        if (!f.isArray) {
            const ClassInfo& ci = g_.classes[o.classInfo];
            if (ci.typed) t = g_.memberTypes[ci.firstMember + f.next];
            else t = MemberType{};
        }
        const std::uint32_t slot = o.firstValue + f.next;
        if (t.binary == kBinaryPrimitive) {
            // Such a value has no record byte of its own, so errors name the record of the object
            // that holds it.
            c_.Enter(o.record);
            g_.values[slot] = ReadPrimitive(t.primitive);
            ++stack_.back().next;
            return;
        }
        std::size_t at = c_.pos();
        std::uint8_t type = NextRecord();
        Frame& top = stack_.back();  // NextRecord does not touch the stack
        Val v;
        switch (type) {
            case kObjectNull: v.tag = Val::Null; break;
            case kObjectNullMultiple256:
            case kObjectNullMultiple: {
                std::int64_t n = type == kObjectNullMultiple256 ? c_.U8("null count") : c_.Count("null count");
                // With 10 elements and 3 read, the room is 7: a run of 7 completes the array,
                // while 8 or 0 is refused. Refusing 0 means each accepted run moves the frame
                // forward.
                const std::uint32_t room = g_.objects[objIndex].valueCount - top.next;
                if (!top.isArray) c_.FailAt("a run of nulls inside a class", at);
                if (n < 1 || n > room) c_.FailAt("a run of " + std::to_string(n) + " nulls where " + std::to_string(room) + " elements remain", at);
                for (std::int64_t i = 0; i < n; ++i) g_.values[slot + static_cast<std::uint32_t>(i)].tag = Val::Null;
                top.next += static_cast<std::uint32_t>(n);
                return;
            }
            case kMemberReference:
                // Kept as an id, because the object may be declared later in the stream; Builder
                // looks it up once parsing has ended.
                v.tag = Val::Ref;
                v.ref = c_.I32("reference id");
                break;
            case kMemberPrimitiveTyped: {
                if (t.binary != kBinaryObject) c_.FailAt("a boxed primitive where the member type forbids it", at);
                std::size_t kAt = c_.pos();
                std::uint8_t kind = c_.U8("primitive type");
                if (!ValidPrimitive(kind)) c_.FailAt("bad primitive type " + std::to_string(kind), kAt);
                v = ReadPrimitive(kind);
                break;
            }
            default:
                if (!DeclaresObject(type))
                    c_.FailAt(std::string("unexpected record ") + RecordName(type) + " as a member value", at);
                {
                    // A nested object fills the slot with a reference to itself. next is advanced
                    // first because Push may move the stack and leave top dangling. The slot is
                    // then reached by index, as values may have grown, and the new object is the
                    // one that now sits at the old size of objects.
                    std::size_t before = g_.objects.size();
                    ++top.next;  // the slot is filled below, before the new frame is read
                    ReadObjectRecord(type, at);
                    Val r;
                    r.tag = Val::Ref;
                    r.ref = g_.objects[before].id;
                    g_.values[slot] = r;
                }
                return;
        }
        g_.values[slot] = v;
        ++top.next;
    }

    Cursor c_;
    Graph& g_;
    std::vector<Frame> stack_;
    std::size_t records_ = 0;
    std::size_t budget_;
    std::size_t charged_ = 0;
};

// [SECTION] Graph to dictionary

class Builder {
public:
    // Expects a graph that Run has completed, with ids sorted and no slot unset. It follows a
    // fixed path from root to array to pair to key or value, and at most one boxed member deeper,
    // so references that form a cycle cannot trap it.
    explicit Builder(const Graph& g) : g_(g) {}

    SaveDictionary Build() {
        const Obj& root = Resolve(g_.rootId, 0, "root");
        if (root.type != Obj::Class || !IsGeneric(ClassName(root), "System.Collections.Generic.Dictionary`2"))
            Fail(root, "the root is not a dictionary of string keys and object values");
        // Members are matched by name, as their order is free. The optional tells an absent member
        // from one that is present but null; for Comparer the first is an error and the second is
        // fine.
        std::optional<Val> version, comparer, hashSize, pairs;
        const ClassInfo& ci = g_.classes[root.classInfo];
        for (std::uint32_t i = 0; i < ci.memberCount; ++i) {
            std::string_view name = g_.memberNames[ci.firstMember + i];
            const Val& v = g_.values[root.firstValue + i];
            std::optional<Val>* slot = name == "Version" ? &version
                                     : name == "Comparer" ? &comparer
                                     : name == "HashSize" ? &hashSize
                                     : name == "KeyValuePairs" ? &pairs
                                                               : nullptr;
            if (!slot) Fail(root, "unexpected dictionary member \"" + std::string(name) + "\"");
            if (slot->has_value()) Fail(root, "dictionary member \"" + std::string(name) + "\" appears twice");
            *slot = v;
        }
        if (!version || !hashSize || !comparer) Fail(root, "the dictionary lacks Version, Comparer or HashSize");
        if (version->tag != Val::Prim || version->kind != ValueKind::Int32) Fail(root, "Version is not an Int32");
        if (hashSize->tag != Val::Prim || hashSize->kind != ValueKind::Int32) Fail(root, "HashSize is not an Int32");
        // The slot holds zero-extended bits, so the sign comes back through the 32-bit cast:
        // 0xFFFFFFFF becomes -1 and is refused below.
        const auto hash = static_cast<std::int32_t>(static_cast<std::uint32_t>(hashSize->bits));
        if (hash < 0) Fail(root, "negative HashSize " + std::to_string(hash));
        // A null or an object of whatever class passes as the comparer. Its reference must still
        // lead to a declared object, but nothing of it goes into the result.
        if (comparer->tag == Val::Ref) {
            if (Resolve(comparer->ref, root.offset, "comparer").type != Obj::Class) Fail(root, "the comparer is not an object");
        } else if (comparer->tag != Val::Null) {
            Fail(root, "the comparer is not an object");
        }

        SaveDictionary out;
        out.Reserve(8);
        out.RestoreSerializedState(static_cast<std::int32_t>(static_cast<std::uint32_t>(version->bits)), hash);
        // An absent or null KeyValuePairs means an empty dictionary, and that fits only a HashSize
        // of 0. The opposite case, entries with a HashSize of 0, is refused further down; an empty
        // array with a larger HashSize is accepted.
        if (!pairs || pairs->tag == Val::Null) {
            if (hash != 0) Fail(root, "the dictionary has buckets but no KeyValuePairs");
            return out;
        }
        if (pairs->tag != Val::Ref) Fail(root, "KeyValuePairs is not an array");
        const Obj& array = Resolve(pairs->ref, root.offset, "KeyValuePairs");
        // A string array is refused by its record type even when it is empty, since its elements
        // could not be pairs.
        if (array.type != Obj::Array || array.primitives || array.record == kArraySingleString)
            Fail(array, "KeyValuePairs is not an array of pairs");
        if (!array.vector) Fail(array, "KeyValuePairs is not a one-dimensional array from index 0");
        if (hash == 0 && array.valueCount > 0) Fail(root, "HashSize 0 with entries");
        out.Reserve(array.valueCount);
        for (std::uint32_t i = 0; i < array.valueCount; ++i) {
            const Val& e = g_.values[array.firstValue + i];
            if (e.tag != Val::Ref) Fail(array, "pair " + std::to_string(i) + " is not an object");
            const Obj& pair = Resolve(e.ref, array.offset, "pair");
            if (pair.type != Obj::Class || !IsPairClass(pair.classInfo))
                Fail(pair, "pair " + std::to_string(i) + " is not a key/value pair of string and object");
            AddPair(out, pair);
        }
        return out;
    }

private:
    [[noreturn]] void Fail(const Obj& o, const std::string& why) const {
        throw DecodeError(why, o.offset, RecordName(o.record));
    }

    // from is the offset of the object that holds the reference, since the tables do not keep the
    // position of the reference itself. The root id comes from the header, so its caller passes 0.
    const Obj& Resolve(std::int32_t id, std::size_t from, const char* what) const {
        const Obj* o = g_.Find(id);
        if (!o)
            throw DecodeError(std::string(what) + " refers to object " + std::to_string(id) + ", which the stream never declares",
                              from, "MemberReference");
        return *o;
    }

    std::string_view ClassName(const Obj& o) const { return g_.classes[o.classInfo].name; }

    // Pairs share their class record, so its name is checked once.
    bool IsPairClass(std::uint32_t classInfo) {
        if (pairClassChecked_ == classInfo) return true;
        if (!IsGeneric(g_.classes[classInfo].name, "System.Collections.Generic.KeyValuePair`2")) return false;
        pairClassChecked_ = classInfo;
        return true;
    }

    // "Name`2[[System.String, lib],[System.Object, lib]]", whatever the libraries.
    static bool IsGeneric(std::string_view name, std::string_view generic) {
        if (name.substr(0, generic.size()) != generic) return false;
        name.remove_prefix(generic.size());
        // Steps over the opening brackets, takes the text up to the next "]" and compares the part
        // before the first comma, so "System.String, lib" counts as "System.String". A "[" inside
        // the argument is refused. The closing text is checked but left in name for the code that
        // follows.
        auto arg = [&](std::string_view expected, std::string_view open, std::string_view close) {
            if (name.substr(0, open.size()) != open) return false;
            name.remove_prefix(open.size());
            std::size_t end = name.find(']');
            if (end == std::string_view::npos) return false;
            std::string_view a = name.substr(0, end);
            if (a.find('[') != std::string_view::npos) return false;
            a = a.substr(0, a.find(','));
            name.remove_prefix(end);
            return a == expected && name.substr(0, close.size()) == close;
        };
        if (!arg("System.String", "[[", "],[")) return false;
        name.remove_prefix(1);  // "]"; "," and "[" follow
        name.remove_prefix(1);
        if (!arg("System.Object", "[", "]]")) return false;
        // After the second argument name still begins with "]]", so a length of 2 means that
        // nothing follows the type arguments.
        return name.size() == 2;
    }

    void AddPair(SaveDictionary& out, const Obj& pair) const {
        const ClassInfo& ci = g_.classes[pair.classInfo];
        const Val* key = nullptr;
        const Val* value = nullptr;
        for (std::uint32_t i = 0; i < ci.memberCount; ++i) {
            std::string_view name = g_.memberNames[ci.firstMember + i];
            const Val* v = &g_.values[pair.firstValue + i];
            // Key and value may come in either order. A second "key" fails the !key test and ends
            // in the last branch, so a repeated member is refused as unexpected.
            if (name == "key" && !key) key = v;
            else if (name == "value" && !value) value = v;
            else Fail(pair, "unexpected pair member \"" + std::string(name) + "\"");
        }
        if (!key || !value) Fail(pair, "the pair lacks its key or value");
        // A string written in place was stored by ReadMember as a reference to itself, so it
        // passes here just like a shared one. A null or a boxed primitive is no reference and is
        // refused.
        if (key->tag != Val::Ref) Fail(pair, "the key is not a string");
        const Obj& k = Resolve(key->ref, pair.offset, "key");
        if (k.type != Obj::String) Fail(pair, "the key is not a string");
        std::string keyText(k.text);
        if (!out.AddDeserialized(keyText, ToValue(*value, pair))) Fail(pair, "duplicate key \"" + keyText + "\"");
    }

    Value ToValue(const Val& v, const Obj& pair) const {
        switch (v.tag) {
            case Val::Null: return Value();
            case Val::Prim: return Prim(v);
            case Val::Ref: {
                const Obj& o = Resolve(v.ref, pair.offset, "value");
                // Copies the text out of the input, so the finished value does not depend on the
                // bytes staying alive.
                if (o.type == Obj::String) return Value(std::string(o.text));
                if (o.type == Obj::Class) {
                    // A boxed primitive written as its class: one member "m_value".
                    const ClassInfo& ci = g_.classes[o.classInfo];
                    // For "System.Int32" with an Int32 member, the name after the seven characters
                    // of "System." equals the kind's name and the value is unwrapped; with an
                    // Int64 member it is refused. The member count is tested first, so the slot at
                    // firstValue is known to exist.
                    if (ci.memberCount == 1 && g_.memberNames[ci.firstMember] == "m_value") {
                        const Val& inner = g_.values[o.firstValue];
                        if (inner.tag == Val::Prim && ci.name.substr(0, 7) == "System." &&
                            ci.name.substr(7) == KindName(inner.kind))
                            return Prim(inner);
                    }
                    Fail(o, "value of unsupported type \"" + std::string(ci.name) + "\"");
                }
                Fail(o, "value of unsupported type (an array)");
            }
            default: Fail(pair, "the pair's value is missing");
        }
    }

    static Value Prim(const Val& v) {
        if (v.kind == ValueKind::Char || v.kind == ValueKind::Decimal) return Value::FromText(v.kind, std::string(v.text));
        return Value::FromBits(v.kind, v.bits);
    }

    const Graph& g_;
    // The last class index whose name passed; UINT32_MAX means none has yet. A name that fails
    // need not be remembered, because Build throws on it.
    std::uint32_t pairClassChecked_ = UINT32_MAX;
};

}  // namespace

SaveDictionary Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    // The tables are kept between calls (each thread its own), so decoding a
    // save allocates little more than the dictionary itself.
    thread_local Graph g;
    g.Clear();
    // Parsing must end before building starts, since Find needs the sorted ids. Either step throws
    // on bad input, so the caller gets a whole dictionary or none.
    Parser(bytes, limits, g).Run();
    SaveDictionary out = Builder(g).Build();
    // Counted in value slots. Clear would keep the memory, whereas assigning a new Graph lets it
    // go. This has to wait until Build is done reading the tables.
    if (g.values.capacity() > 4096) g = Graph{};  // give back what a big file took
    return out;
}

}  // namespace Brindlex::StowVault::nrbf
