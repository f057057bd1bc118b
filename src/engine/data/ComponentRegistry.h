// ComponentRegistry: the component types data files may name, each with a
// factory and a reader built from the type's own Reflect list.
//
// Engine modules do not know about data files; the program registers every
// type it uses in one place at start-up:
//
//     ComponentRegistry registry;
//     registry.Add<Camera>();
//     registry.Add<LevelController>();
//
// In a data file a component is {"type": "<kTypeName>", "enabled": bool,
// <field>: <value>...}; "type" and "enabled" are reserved, every other key
// must be a field of the type.
//
// Values of the right kind can still be out of the range a type can work
// with (a field of view of 0, a million particles). A type that says so has
// a public `DataProblems()` returning {field, problem} pairs for the values
// just read; the first one refuses the load at that field's pointer.
#pragma once

#include <cassert>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data/JsonReader.h"

namespace engine {

struct ComponentType {
    std::string_view name;
    std::unique_ptr<Component> (*create)() = nullptr;
    // Reads the component's fields from its JSON object (type and enabled aside).
    void (*read)(JsonReader&, const Json&, Component&) = nullptr;
};

class ComponentRegistry {
public:
    // T states ENGINE_COMPONENT(T), is default-constructible and lists its
    // fields in a public Reflect. Adding the same type twice is harmless.
    template <class T>
    void Add() {
        static_assert(std::is_base_of_v<Component, T>, "only components are registered");
        static_assert(std::is_default_constructible_v<T>,
                      "a registered component needs a default constructor");
        ComponentType type;
        type.name = T::kTypeName;
        type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        type.read = [](JsonReader& r, const Json& j, Component& c) {
            detail::ReadFields(r, j, static_cast<T&>(c), T::kTypeName, {"type", "enabled"});
            if constexpr (requires(const T& t) { t.DataProblems(); }) {
                // The field may be a path inside it ("bursts/0/count"); the
                // failure ends the read, so the pushes need no pops.
                for (const auto& [field, problem] : static_cast<const T&>(c).DataProblems()) {
                    std::string_view rest = field;
                    while (!rest.empty()) {
                        const auto slash = rest.find('/');
                        r.Push(rest.substr(0, slash));
                        rest = slash == std::string_view::npos ? std::string_view{}
                                                               : rest.substr(slash + 1);
                    }
                    r.Fail(problem);
                }
            }
        };
        auto [it, added] = types_.emplace(std::string(T::kTypeName), type);
        assert((added || it->second.create == type.create) &&
               "ComponentRegistry::Add: two component types share one type name; rename one");
        (void)it;
        (void)added;
    }

    const ComponentType* Find(std::string_view name) const {
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : &it->second;
    }
    std::vector<std::string_view> Names() const {
        std::vector<std::string_view> out;
        for (auto& [name, type] : types_) out.push_back(name);
        return out;
    }

private:
    std::map<std::string, ComponentType, std::less<>> types_;
};

}  // namespace engine
