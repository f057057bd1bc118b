// Reflection of serialized fields: a component (or a plain struct nested in
// one) lists its fields once in a template member
//
//     template <class V> void Reflect(V& v) {
//         Base::Reflect(v);
//         v("fallSpeed", fallSpeed);
//         v("ranges", ranges, engine::kRequired);
//     }
//
// and every walker is a visitor over that list: the data loader reads JSON
// into the fields, Instantiate remaps the Refs of a copied tree. Visitors take
// any field type; the ones they do not handle they ignore or refuse clearly.
#pragma once

#include <array>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

// Field options.
enum FieldFlags : unsigned {
    kOptional = 0,
    kRequired = 1u << 0,  // the data file must give a value
};

template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(std::declval<T&>().template Reflect<int>(std::declval<int&>()))>>
    : std::true_type {};

// Maps objects of a template tree to their copies.
class RefRemap {
public:
    void Add(const Object* from, Object* to) { map_[from] = to; }
    Object* Find(const Object* from) const {
        auto it = map_.find(from);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// Points every Ref that reaches into the copied tree at the copy.
struct RemapVisitor {
    const RefRemap& remap;

    template <class F>
    void operator()(const char*, F& field, unsigned = 0) {
        Visit(field);
    }

    template <class F>
    void Visit(F& field) {
        if constexpr (IsRef<F>::value) {
            if (auto* target = field.Get()) {
                if (Object* copy = remap.Find(target)) {
                    using T = std::remove_pointer_t<decltype(field.Get())>;
                    field = dynamic_cast<T*>(copy);
                }
            }
        } else if constexpr (IsVector<F>::value || IsArray<F>::value) {
            for (auto& e : field) Visit(e);
        } else if constexpr (std::is_class_v<F> && HasReflect<F>::value) {
            field.Reflect(*this);
        }
    }
};

}  // namespace detail
}  // namespace engine
