// JsonReader: reads JSON values into reflected fields, strictly.
//
// A field's C++ type decides what the JSON value must be; anything else is
// refused with a DataError whose one-line message names the file, the JSON
// pointer of the value and what was expected, e.g.
//
//     data/scene.json: /objects/3/components/1/speed: expected a number, got "fast"
//
// Kinds read: bool; every integer type (range-checked, whole numbers only);
// float and double; std::string; enums by name; Vec2/3/4 as [x, y, z, w];
// Color as [r, g, b], [r, g, b, a] or "#RRGGBB[AA]"; Quat as Euler degrees
// [x, y, z]; std::vector and std::array of any of these; plain structs with a
// Reflect list (unknown keys and missing required fields refused); and
// Ref<GameObject>, Ref<Transform>, Ref<SomeComponent> as an object path
// ("Level/Grid"), {"template": "Axe"} (or "Axe/Blade") or null.
//
// References are not set while reading: the reader records them and the loader
// resolves them once every object of the load exists, so forward references
// work. A component reference takes the first component of that type on the
// object.
//
// Enums are read by name through the engine::EnumNames<E> list declared next
// to the enum (see engine/core/EnumNames.h).
//
// A type the reader does not know gets `engine::FieldReader<T>` specialised
// with `static void Read(JsonReader&, const Json&, T&)`.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

namespace engine {

using Json = nlohmann::json;

// A refused data file; what() is the whole message, "file: /pointer: reason".
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Specialise to teach the reader a field type of your own.
template <class T>
struct FieldReader {};

namespace detail {
// A reference waiting for every object of the load to exist.
struct PendingRef {
    std::string file;
    Json::json_pointer pointer;  // written out only when the reference fails
    std::string target;  // object path, or template name with an optional path
    bool isTemplate = false;
    int scope = 0;                            // which names the first path segment can mean
    std::string wants;                        // "GameObject", "Transform" or a component type name
    std::function<bool(GameObject&)> assign;  // false when the object has no such part
};
}  // namespace detail

class JsonReader {
public:
    JsonReader(std::string file, std::vector<detail::PendingRef>* refs, int scope);

    const std::string& file() const { return file_; }
    int scope() const { return scope_; }
    void SetScope(int scope) { scope_ = scope; }
    // The JSON pointer of the value being read ("" for the document).
    std::string Pointer() const;
    const Json::json_pointer& Path() const { return path_; }
    void SetPath(Json::json_pointer path) { path_ = std::move(path); }

    void Push(std::string_view key);
    void Push(std::size_t index);
    void Pop() { path_.pop_back(); }

    [[noreturn]] void Fail(std::string_view reason) const;
    // "expected <what>, got <the value, compact>".
    [[noreturn]] void Expected(std::string_view what, const Json& got) const;

    // Records a reference at the current pointer; `value` is a path string or
    // {"template": name}. Null never reaches here.
    void AddRef(const Json& value, std::string_view wants, std::function<bool(GameObject&)> assign);

    // Refuses keys of `object` that are neither in `known` nor in `reserved`.
    void CheckKeys(const Json& object, const std::vector<std::string_view>& known,
                   std::initializer_list<std::string_view> reserved, std::string_view owner);

    // Push on construction, pop on destruction.
    class At {
    public:
        template <class K>
        At(JsonReader& r, K key) : r_(r) {
            r_.Push(key);
        }
        ~At() { r_.Pop(); }
        At(const At&) = delete;
        At& operator=(const At&) = delete;

    private:
        JsonReader& r_;
    };

private:
    std::string file_;
    Json::json_pointer path_;  // escapes "~" and "/" in keys when written out
    std::vector<detail::PendingRef>* refs_;
    int scope_;
};

// A compact rendering of a JSON value for messages, shortened when long.
std::string ShowJson(const Json& value);

namespace detail {

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T, class = void>
struct HasFieldReader : std::false_type {};
template <class T>
struct HasFieldReader<T, std::void_t<decltype(&FieldReader<T>::Read)>> : std::true_type {};

template <class T>
struct IsGlmVec : std::false_type {};
template <glm::length_t L, class T, glm::qualifier Q>
struct IsGlmVec<glm::vec<L, T, Q>> : std::true_type {};

template <class T, class = void>
struct HasTypeName : std::false_type {};
template <class T>
struct HasTypeName<T, std::void_t<decltype(T::kTypeName)>> : std::true_type {};

template <class T>
std::string_view TypeLabel() {
    if constexpr (std::is_same_v<T, GameObject>)
        return "GameObject";
    else if constexpr (std::is_same_v<T, Transform>)
        return "Transform";
    else if constexpr (HasTypeName<T>::value)
        return T::kTypeName;
    else
        return "component";
}

// Collects the names of a Reflect list.
struct FieldNames {
    std::vector<std::string_view> names;
    template <class F>
    void operator()(const char* name, F&, unsigned = 0) {
        names.emplace_back(name);
    }
};

template <class F>
void Read(JsonReader& r, const Json& j, F& field);

// Messages are built out of line: string concatenation inlined into every
// reader trips false -Wrestrict warnings in optimised g++ 12 builds.
[[noreturn]] void FailMissing(JsonReader& r, std::string_view field, std::string_view owner);
[[noreturn]] void FailNullRequired(JsonReader& r, std::string_view owner);
[[noreturn]] void FailEnum(JsonReader& r, const Json& got,
                           const std::vector<std::string_view>& names);
[[noreturn]] void ExpectedArray(JsonReader& r, const Json& got, std::size_t n, std::string_view of);
std::string IntegerRange(std::int64_t min, std::uint64_t max);

// Reads each reflected field from its key of one JSON object.
struct FieldVisitor {
    JsonReader& r;
    const Json& j;
    std::string_view owner;

    template <class F>
    void operator()(const char* name, F& field, unsigned flags = 0) {
        auto it = j.find(name);
        if (it == j.end()) {
            if (flags & kRequired) FailMissing(r, name, owner);
            return;
        }
        JsonReader::At at(r, std::string_view(name));
        // A required reference must name something: null is as missing.
        if constexpr (detail::IsRef<F>::value)
            if ((flags & kRequired) && it->is_null()) FailNullRequired(r, owner);
        Read(r, *it, field);
    }
};

// Reads the keys of `j` into the fields `object` reflects. The keys in
// `reserved` belong to the caller (a component's "type" and "enabled").
template <class S>
void ReadFields(JsonReader& r, const Json& j, S& object, std::string_view owner,
                std::initializer_list<std::string_view> reserved = {}) {
    if (!j.is_object()) r.Expected("an object", j);
    FieldNames names;
    object.Reflect(names);
    // Unknown keys first: a misspelt key is the likelier fault than a missing field.
    r.CheckKeys(j, names.names, reserved, owner);
    FieldVisitor visitor{r, j, owner};
    object.Reflect(visitor);
}

template <class I>
void ReadInteger(JsonReader& r, const Json& j, I& field) {
    using L = std::numeric_limits<I>;
    auto range = [&] {
        return IntegerRange(static_cast<std::int64_t>(L::min()),
                            static_cast<std::uint64_t>(L::max()));
    };
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(L::max())) r.Expected(range(), j);
        field = static_cast<I>(v);
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(L::max()))
                r.Expected(range(), j);
        } else {
            if (v < static_cast<std::int64_t>(L::min()) || v > static_cast<std::int64_t>(L::max()))
                r.Expected(range(), j);
        }
        field = static_cast<I>(v);
    } else if (j.is_number_float()) {
        // 3.0 is a whole number as far as the author is concerned; 3.5 is not.
        double v = j.get<double>();
        if (std::trunc(v) != v) r.Expected("an integer", j);
        // L::max() + 1 is a power of two, so exact as a double, unlike L::max().
        if (!(v >= static_cast<double>(L::min()) && v < std::ldexp(1.0, L::digits)))
            r.Expected(range(), j);
        field = static_cast<I>(v);
    } else {
        r.Expected("an integer", j);
    }
}

template <class E>
void ReadEnum(JsonReader& r, const Json& j, E& field) {
    if constexpr (IsFlagEnum<E>::value) {
        if (j.is_array()) {
            using U = std::underlying_type_t<E>;
            U bits = 0;
            for (std::size_t i = 0; i < j.size(); ++i) {
                JsonReader::At at(r, i);
                E one{};
                ReadEnum(r, j[i], one);
                bits |= static_cast<U>(one);
            }
            field = static_cast<E>(bits);
            return;
        }
    }
    if (j.is_string()) {
        if (auto value = EnumFromName<E>(j.get_ref<const std::string&>())) {
            field = *value;
            return;
        }
    }
    std::vector<std::string_view> list;
    for (const auto& entry : EnumNames<E>::values) list.push_back(entry.name);
    FailEnum(r, j, list);
}

void ReadColor(JsonReader& r, const Json& j, Color& field);
void ReadEuler(JsonReader& r, const Json& j, Quat& field);
void ReadString(JsonReader& r, const Json& j, std::string& field);
void ReadBool(JsonReader& r, const Json& j, bool& field);
void ReadDouble(JsonReader& r, const Json& j, double& field);
void ReadFloat(JsonReader& r, const Json& j, float& field);

template <class T>
void ReadRef(JsonReader& r, const Json& j, Ref<T>& field) {
    field.Reset();
    if (j.is_null()) return;
    std::function<bool(GameObject&)> assign;
    if constexpr (std::is_same_v<T, GameObject>) {
        assign = [&field](GameObject& go) {
            field = &go;
            return true;
        };
    } else if constexpr (std::is_same_v<T, Transform>) {
        assign = [&field](GameObject& go) {
            field = &go.transform();
            return true;
        };
    } else if constexpr (std::is_base_of_v<Component, T>) {
        assign = [&field](GameObject& go) {
            for (auto& c : go.components()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    field = t;
                    return true;
                }
            }
            return false;
        };
    } else {
        static_assert(kAlwaysFalse<T>,
                      "data files reference game objects, transforms or components");
    }
    r.AddRef(j, TypeLabel<T>(), std::move(assign));
}

template <class F>
void Read(JsonReader& r, const Json& j, F& field) {
    if constexpr (HasFieldReader<F>::value) {
        FieldReader<F>::Read(r, j, field);
    } else if constexpr (IsRef<F>::value) {
        ReadRef(r, j, field);
    } else if constexpr (std::is_same_v<F, bool>) {
        ReadBool(r, j, field);
    } else if constexpr (std::is_integral_v<F>) {
        ReadInteger(r, j, field);
    } else if constexpr (std::is_same_v<F, float>) {
        ReadFloat(r, j, field);
    } else if constexpr (std::is_same_v<F, double>) {
        ReadDouble(r, j, field);
    } else if constexpr (std::is_same_v<F, std::string>) {
        ReadString(r, j, field);
    } else if constexpr (std::is_enum_v<F>) {
        static_assert(HasEnumNames<F>::value,
                      "an enum read from data declares engine::EnumNames<E> next to it (see engine/core/EnumNames.h)");
        ReadEnum(r, j, field);
    } else if constexpr (std::is_same_v<F, Color>) {
        ReadColor(r, j, field);
    } else if constexpr (std::is_same_v<F, Quat>) {
        ReadEuler(r, j, field);
    } else if constexpr (IsGlmVec<F>::value) {
        constexpr auto n = static_cast<std::size_t>(F::length());
        if (!j.is_array() || j.size() != n) ExpectedArray(r, j, n, "numbers");
        for (std::size_t i = 0; i < n; ++i) {
            JsonReader::At at(r, i);
            Read(r, j[i], field[static_cast<glm::length_t>(i)]);
        }
    } else if constexpr (IsVector<F>::value) {
        if (!j.is_array()) r.Expected("an array", j);
        // Sized first, then read in place: recorded references point into it.
        field.clear();
        field.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            JsonReader::At at(r, i);
            Read(r, j[i], field[i]);
        }
    } else if constexpr (IsArray<F>::value) {
        if (!j.is_array() || j.size() != field.size())
            ExpectedArray(r, j, field.size(), "elements");
        for (std::size_t i = 0; i < field.size(); ++i) {
            JsonReader::At at(r, i);
            Read(r, j[i], field[i]);
        }
    } else if constexpr (std::is_class_v<F> && HasReflect<F>::value) {
        ReadFields(r, j, field, "");
    } else {
        static_assert(
            kAlwaysFalse<F>,
            "the data loader cannot read this field type; specialise engine::FieldReader");
    }
}

}  // namespace detail
}  // namespace engine
