/*
 * Gives stored values their names, sizes and printable text. A Value carries raw bits or encoded
 * text, and its kind tells which one counts; FromBits and FromText fill one side and leave the
 * other empty. ValueText turns bits back into a typed number just for display, so the stored
 * encoding stays as it was.
 */
#include "save/Value.h"

#include <charconv>
#include <cmath>

#include "engine/core/Compat.h"

namespace Brindlex::StowVault {

// The reader also matches these names against class names when it unwraps a boxed primitive, so
// changing one changes which files load.
std::string_view KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Boolean: return "Boolean";
        case ValueKind::Byte: return "Byte";
        case ValueKind::Char: return "Char";
        case ValueKind::Decimal: return "Decimal";
        case ValueKind::Double: return "Double";
        case ValueKind::Int16: return "Int16";
        case ValueKind::Int32: return "Int32";
        case ValueKind::Int64: return "Int64";
        case ValueKind::SByte: return "SByte";
        case ValueKind::Single: return "Single";
        case ValueKind::TimeSpan: return "TimeSpan";
        case ValueKind::DateTime: return "DateTime";
        case ValueKind::UInt16: return "UInt16";
        case ValueKind::UInt32: return "UInt32";
        case ValueKind::UInt64: return "UInt64";
        case ValueKind::Null: return "null";
        case ValueKind::String: return "String";
    }
    return "?";
}

// The reader takes this as the number of bytes to consume, so a wrong size would shift everything
// after the value.
std::size_t FixedSize(ValueKind kind) {
    switch (kind) {
        case ValueKind::Boolean:
        case ValueKind::Byte:
        case ValueKind::SByte: return 1;
        case ValueKind::Int16:
        case ValueKind::UInt16: return 2;
        case ValueKind::Int32:
        case ValueKind::UInt32:
        case ValueKind::Single: return 4;
        case ValueKind::Int64:
        case ValueKind::UInt64:
        case ValueKind::Double:
        case ValueKind::TimeSpan:
        case ValueKind::DateTime: return 8;
        default: return 0;
    }
}

// Bits are stored as given, without masking. They must be zero-extended: an Int16 of -1 is 0xFFFF,
// and a sign-extended form would compare unequal to it.
Value Value::FromBits(ValueKind kind, std::uint64_t bits) {
    Value v;
    v.kind_ = kind;
    v.bits_ = bits;
    return v;
}

Value Value::FromText(ValueKind kind, std::string text) {
    Value v;
    v.kind_ = kind;
    v.text_ = std::move(text);
    return v;
}

namespace {
template <class F>
std::string Shortest(F f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = engine::compat::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, res.ptr);
}
template <class I>
std::string Signed(std::uint64_t bits) {
    return std::to_string(static_cast<I>(bits));
}
}  // namespace

std::string ValueText(const Value& v) {
    const std::uint64_t b = v.bits();
    switch (v.kind()) {
        case ValueKind::Boolean: return v.AsBoolean() ? "True" : "False";
        case ValueKind::Byte:
        case ValueKind::UInt16:
        case ValueKind::UInt32:
        case ValueKind::UInt64: return std::to_string(b);
        case ValueKind::SByte: return Signed<std::int8_t>(b);
        case ValueKind::Int16: return Signed<std::int16_t>(b);
        case ValueKind::Int32: return Signed<std::int32_t>(b);
        case ValueKind::Int64:
        case ValueKind::TimeSpan: return Signed<std::int64_t>(b);
        case ValueKind::Single: return Shortest(v.AsSingle());
        case ValueKind::Double: return Shortest(v.AsDouble());
        // The top two bits select the kind and the low 62 are the ticks: 0x4000000000000064 gives
        // "100 Utc".
        case ValueKind::DateTime: {
            static constexpr const char* kinds[] = {"Unspecified", "Utc", "Local", "Local"};
            return std::to_string(b & 0x3FFFFFFFFFFFFFFFull) + " " + kinds[b >> 62];
        }
        case ValueKind::Char:
        case ValueKind::Decimal:
        case ValueKind::String: return v.text();
        case ValueKind::Null: return "null";
    }
    return {};
}

}  // namespace Brindlex::StowVault
