// EnumNames: the texts data files use for the values of an enum.
//
// A module whose enum is read from data fills in the trait next to the
// enum, listing every value once:
//
//     template <> struct EnumNames<ParticleShapeType> {
//         static constexpr EnumName<ParticleShapeType> values[] = {
//             {ParticleShapeType::Sphere, "Sphere"}, {ParticleShapeType::Cone, "Cone"}};
//     };
//
// The data loader looks a field's text up in `values` and refuses an unknown
// one, listing the known texts. An enum without such a list cannot be read
// from data (HasEnumNames is false for it).
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace engine {

template <class E>
struct EnumName {
    E value;
    std::string_view name;
};

template <class E>
struct EnumNames;

template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::values)>> : std::true_type {};

// Flag sets declare `static constexpr bool flags = true;` in their list; data
// then names a set as an array of names, OR-ed together.
template <class E, class = void>
struct IsFlagEnum : std::false_type {};
template <class E>
struct IsFlagEnum<E, std::void_t<decltype(EnumNames<E>::flags)>> : std::bool_constant<EnumNames<E>::flags> {};

// The text of a value; empty for a value the list does not name.
template <class E>
constexpr std::string_view EnumToName(E value) {
    for (const auto& entry : EnumNames<E>::values)
        if (entry.value == value) return entry.name;
    return {};
}

template <class E>
constexpr std::string_view NameOf(E value) {
    return EnumToName(value);
}

// The value named by a text (exact, case-sensitive match), if any.
template <class E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& entry : EnumNames<E>::values)
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

}  // namespace engine
