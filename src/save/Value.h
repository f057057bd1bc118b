// Value: one value of the save dictionary, a boxed primitive of the
// platform's serializer, a string or null.
//
// The game stores Boolean, Int32, UInt64, Single and String; files written by
// other builds or tools may hold any other primitive kind, which is kept
// exactly as it came (Char and Decimal keep their encoded text) so a later
// commit writes it back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Compat.h"

namespace Brindlex::StowVault {

// The kinds, numbered as the serializer's primitive type codes (String and
// Null use the codes the format gives them too).
enum class ValueKind : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// The short runtime type name of a kind ("Int32", "UInt64"...); "null" for Null.
std::string_view KindName(ValueKind kind);
// Size in bytes of a fixed-size kind's encoding; 0 for Char, Decimal, String, Null.
std::size_t FixedSize(ValueKind kind);

class Value {
public:
    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool v) : kind_(ValueKind::Boolean), bits_(v ? 1 : 0) {}
    Value(std::int32_t v) : kind_(ValueKind::Int32), bits_(static_cast<std::uint32_t>(v)) {}
    Value(std::uint64_t v) : kind_(ValueKind::UInt64), bits_(v) {}
    Value(float v) : kind_(ValueKind::Single), bits_(engine::compat::bit_cast<std::uint32_t>(v)) {}
    Value(std::string v) : kind_(ValueKind::String), text_(std::move(v)) {}
    Value(std::string_view v) : kind_(ValueKind::String), text_(v) {}
    Value(const char* v) : kind_(ValueKind::String), text_(v) {}
    Value(double v) : kind_(ValueKind::Double), bits_(engine::compat::bit_cast<std::uint64_t>(v)) {}
    Value(std::int64_t v) : kind_(ValueKind::Int64), bits_(static_cast<std::uint64_t>(v)) {}

    // A fixed-size kind from its little-endian bits (zero-extended).
    static Value FromBits(ValueKind kind, std::uint64_t bits);
    // Char (its UTF-8 bytes) or Decimal (its text) as encoded in the file.
    static Value FromText(ValueKind kind, std::string text);

    ValueKind kind() const { return kind_; }
    bool IsNull() const { return kind_ == ValueKind::Null; }
    std::uint64_t bits() const { return bits_; }
    const std::string& text() const { return text_; }

    bool AsBoolean() const { return bits_ != 0; }
    std::int32_t AsInt32() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits_)); }
    std::uint64_t AsUInt64() const { return bits_; }
    float AsSingle() const { return engine::compat::bit_cast<float>(static_cast<std::uint32_t>(bits_)); }
    double AsDouble() const { return engine::compat::bit_cast<double>(bits_); }

    // Same kind and same encoding (floats compare by bits, so NaN equals itself).
    bool operator==(const Value& o) const {
        return kind_ == o.kind_ && bits_ == o.bits_ && text_ == o.text_;
    }

private:
    ValueKind kind_ = ValueKind::Null;
    std::uint64_t bits_ = 0;
    std::string text_;
};

// The value as text: booleans True/False, floats in shortest round-trip form
// (negative zero as -0), integers in decimal, strings as they are, null as
// "null", Char as its character, DateTime as "<ticks> <Unspecified|Utc|Local>".
std::string ValueText(const Value& v);

}  // namespace Brindlex::StowVault
