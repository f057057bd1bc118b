// The C++ types that stand for the value kinds in typed saves and loads:
// bool (Boolean), std::int32_t (Int32), std::uint64_t (UInt64), float
// (Single), std::string (String), std::optional<std::string> (String or null)
// and Value (any kind, null included).
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "save/Errors.h"
#include "save/Value.h"

namespace Brindlex::StowVault {

template <class T>
struct Typed;

template <>
struct Typed<bool> {
    static constexpr ValueKind kind = ValueKind::Boolean;
    static bool From(const Value& v) { return v.AsBoolean(); }
};
template <>
struct Typed<std::int32_t> {
    static constexpr ValueKind kind = ValueKind::Int32;
    static std::int32_t From(const Value& v) { return v.AsInt32(); }
};
template <>
struct Typed<std::uint64_t> {
    static constexpr ValueKind kind = ValueKind::UInt64;
    static std::uint64_t From(const Value& v) { return v.AsUInt64(); }
};
template <>
struct Typed<float> {
    static constexpr ValueKind kind = ValueKind::Single;
    static float From(const Value& v) { return v.AsSingle(); }
};
template <>
struct Typed<std::string> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string From(const Value& v) { return v.text(); }
};

// Converts a stored value to T, or throws WrongKindError naming the key.
template <class T>
T ValueAs(const Value& v, std::string_view key) {
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (v.IsNull()) return std::nullopt;
        return ValueAs<std::string>(v, key);
    } else {
        if (v.kind() != Typed<T>::kind)
            throw WrongKindError("value of \"" + std::string(key) + "\" is " + std::string(KindName(v.kind())) +
                                 ", not " + std::string(KindName(Typed<T>::kind)));
        return Typed<T>::From(v);
    }
}

// A stored integer of another integer kind as T (std::int32_t or
// std::uint64_t) when its value fits; nullopt for other kinds, values that do
// not fit, and other T.
template <class T>
std::optional<T> FittingAs(const Value& v) {
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint64_t>) {
        bool isSigned = false;
        switch (v.kind()) {
            case ValueKind::SByte:
            case ValueKind::Int16:
            case ValueKind::Int32:
            case ValueKind::Int64:
                isSigned = true;
                break;
            case ValueKind::Byte:
            case ValueKind::UInt16:
            case ValueKind::UInt32:
            case ValueKind::UInt64:
                break;
            default:
                return std::nullopt;
        }
        const std::size_t size = FixedSize(v.kind());
        const std::uint64_t bits = v.bits();
        if (isSigned) {
            // Sign-extend from the encoded size.
            const int shift = 64 - static_cast<int>(size * 8);
            const std::int64_t n = static_cast<std::int64_t>(bits << shift) >> shift;
            if constexpr (std::is_same_v<T, std::int32_t>) {
                if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
                return static_cast<std::int32_t>(n);
            } else {
                if (n < 0) return std::nullopt;
                return static_cast<std::uint64_t>(n);
            }
        }
        if constexpr (std::is_same_v<T, std::int32_t>) {
            if (bits > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
            return static_cast<std::int32_t>(bits);
        } else {
            return bits;
        }
    } else {
        (void)v;
        return std::nullopt;
    }
}

template <class T>
Value ToValue(T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, std::optional<std::string>>) return v ? Value(*v) : Value();
    else return Value(std::forward<T>(v));
}

}  // namespace Brindlex::StowVault
