// Components with one field of every kind the loader reads, shared by the
// loader's tests.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"

namespace datatest {

using namespace engine;

// Read by name as a single value, unlike Flag, which can be a set.
enum class Mode { Idle, Falling, Stuck };
// Values that are not 0, 1, 2...
enum class Flag { A = 1, B = 4 };
}  // namespace datatest

// The table links the JSON spelling to the enumerator. A new enumerator needs an entry here before
// data can name it.
template <>
struct engine::EnumNames<datatest::Mode> {
    static constexpr EnumName<datatest::Mode> values[] = {
        {datatest::Mode::Idle, "Idle"}, {datatest::Mode::Falling, "Falling"}, {datatest::Mode::Stuck, "Stuck"}};
};
template <>
struct engine::EnumNames<datatest::Flag> {
    // Lets the field take an array of names whose values are combined by bits, so the enumerators
    // must not share bits.
    static constexpr bool flags = true;
    static constexpr EnumName<datatest::Flag> values[] = {{datatest::Flag::A, "A"}, {datatest::Flag::B, "B"}};
};

namespace datatest {

// Has one optional and one required field: {"max": 5} is valid and leaves min at 0.
struct Range {
    float min = 0;
    float max = 1;
    template <class V>
    void Reflect(V& v) {
        v("min", min);
        v("max", max, kRequired);
    }
};

// A plain struct, not a component, that nests a list of structs and a reference, so the loader has
// to fill references deep inside arrays too.
struct Stage {
    std::string title;
    std::vector<Range> ranges;
    Ref<GameObject> marker;
    template <class V>
    void Reflect(V& v) {
        v("title", title);
        v("ranges", ranges);
        v("marker", marker);
    }
};

class Mover : public Component {
    ENGINE_COMPONENT(Mover)
public:
    // Required in Reflect below, so the JSON of each Mover in the tests gives a speed even where
    // it plays no part.
    float speed = 0;
    int lives = 3;
    std::uint8_t level = 0;
    unsigned count = 0;
    std::int64_t big = 0;
    double weight = 0;
    bool loud = false;
    std::string label;
    Mode mode = Mode::Idle;
    Flag flag = Flag::A;
    Vec2 size{0};
    Vec3 offset{0};
    Color tint;
    // The identity rotation, with w first. All zeros would not be a rotation.
    Quat turn{1, 0, 0, 0};
    std::array<int, 3> slots{};
    std::vector<Stage> stages;
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<Mover> peer;
    Ref<Component> any;
    std::vector<Ref<GameObject>> targets;

    // What Awake saw: the loader sets references before anything wakes.
    bool awoke = false;
    bool targetSetAtAwake = false;

    // A field that is missing here is not loaded, whatever the JSON says. Without kRequired, an
    // absent key leaves the default from the declaration.
    template <class V>
    void Reflect(V& v) {
        v("speed", speed, kRequired);
        v("lives", lives);
        v("level", level);
        v("count", count);
        v("big", big);
        v("weight", weight);
        v("loud", loud);
        v("label", label);
        v("mode", mode);
        v("flag", flag);
        v("size", size);
        v("offset", offset);
        v("tint", tint);
        v("turn", turn);
        v("slots", slots);
        v("stages", stages);
        v("target", target);
        v("anchor", anchor);
        v("peer", peer);
        v("any", any);
        v("targets", targets);
    }

protected:
    void Awake() override {
        awoke = true;
        // Records the state at this very moment; checking target after the load could not tell
        // whether it was set before or after waking.
        targetSetAtAwake = static_cast<bool>(target);
    }
};

// A second component type, so that lookups by type have something to tell apart from Mover.
class Marker : public Component {
    ENGINE_COMPONENT(Marker)
public:
    int id = 0;
    template <class V>
    void Reflect(V& v) {
        v("id", id);
    }
};

// Lookups that fail the test with a message instead of returning null.
inline GameObject& Get(Scene& scene, std::string_view path) {
    if (GameObject* go = scene.Find(path)) return *go;
    throw std::runtime_error("no object " + std::string(path));
}
// Throws because the ASSERT macros of GoogleTest need a void function, and this one returns a
// reference. GoogleTest reports the escaped exception as a failure of the running test.
inline GameObject& GetTemplate(Scene& scene, std::string_view name) {
    if (GameObject* go = scene.FindTemplate(name)) return *go;
    throw std::runtime_error("no template " + std::string(name));
}
// The path is relative to go and does not include its name.
inline GameObject& Child(const GameObject& go, std::string_view path) {
    if (Transform* t = go.transform().Find(path)) return t->gameObject();
    throw std::runtime_error("no child " + std::string(path) + " under " + go.name);
}
// Yields a mutable component even from a const object. T must supply kTypeName for the message.
template <class T>
T& Comp(const GameObject& go) {
    if (T* c = go.GetComponent<T>()) return *c;
    throw std::runtime_error("no " + std::string(T::kTypeName) + " on " + go.name);
}

// Knows just these two types; a test with a component of its own builds its own registry.
inline ComponentRegistry MakeRegistry() {
    ComponentRegistry r;
    r.Add<Mover>();
    r.Add<Marker>();
    return r;
}

}  // namespace datatest
