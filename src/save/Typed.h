// The C++ types that stand for the value kinds in typed saves and loads:
// bool (Boolean), std::int32_t (Int32), std::uint64_t (UInt64), float
// (Single), std::string (String), std::optional<std::string> (String or null)
// and Value (any kind, null included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

template <class T>
Value ToValue(T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, std::optional<std::string>>) return v ? Value(*v) : Value();
    else return Value(std::forward<T>(v));
}

}  // namespace Brindlex::StowVault
