// EnumNames<T>: the names of an enum's values, as data files write them.
//
// A type opts in with a specialisation holding a static array of pairs:
//
//     template <> struct engine::EnumNames<Image::Type> {
//         static constexpr EnumName<Image::Type> values[] = {
//             {Image::Type::Simple, "Simple"}, {Image::Type::Sliced, "Sliced"}};
//     };
//
// Readers of data (the loader, editors, logs) use the helpers below; an enum
// without names is simply not nameable.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

template <class T>
struct EnumName {
    T value;
    const char* name;
};

template <class T>
struct EnumNames;

template <class T>
concept NamedEnum = requires { EnumNames<T>::values; };

// The name of a value, or "" when it has none.
template <NamedEnum T>
constexpr std::string_view NameOf(T value) {
    for (const auto& e : EnumNames<T>::values)
        if (e.value == value) return e.name;
    return {};
}

// The value of a name (exact, case-sensitive), or nothing.
template <NamedEnum T>
constexpr std::optional<T> EnumFromName(std::string_view name) {
    for (const auto& e : EnumNames<T>::values)
        if (name == e.name) return e.value;
    return std::nullopt;
}

}  // namespace engine
