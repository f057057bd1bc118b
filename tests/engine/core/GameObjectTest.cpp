// Component lookups by type: through base classes and interfaces, and the
// same answer however often and in whatever order they are asked (the lookup
// remembers which types are not a match).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Recorder.h"
#include "engine/core/Scene.h"

namespace engine::testing {
namespace {

struct Marked {  // an interface outside the component tree
    virtual ~Marked() = default;
};

struct MarkedPart : Component, Marked {
    ENGINE_COMPONENT(MarkedPart)
};

struct Plain : Component {
    ENGINE_COMPONENT(Plain)
};

struct FromRecorder : Recorder {
    ENGINE_COMPONENT(FromRecorder)
};

TEST(GameObject, GetComponentFindsByBaseAndInterfaceEveryTime) {
    Scene scene;
    auto& a = scene.CreateGameObject("A");
    Plain& plain = a.AddComponent<Plain>();
    Recorder& recorder = a.AddComponent<Recorder>();
    auto& b = scene.CreateGameObject("B");
    b.AddComponent<Plain>();
    FromRecorder& derived = b.AddComponent<FromRecorder>();
    MarkedPart& marked = b.AddComponent<MarkedPart>();

    struct Query {
        std::string what;
        std::function<const void*()> ask;
        const void* expected;
    };
    const std::vector<Query> queries = {
        {"a: no derived type", [&] { return a.GetComponent<FromRecorder>(); }, nullptr},
        {"a: the base", [&] { return a.GetComponent<Recorder>(); }, &recorder},
        {"a: no interface", [&] { return a.GetComponent<Marked>(); }, nullptr},
        {"a: the first component", [&] { return a.GetComponent<Component>(); }, &plain},
        {"b: the derived type as its base", [&] { return b.GetComponent<Recorder>(); }, &derived},
        {"b: the derived type", [&] { return b.GetComponent<FromRecorder>(); }, &derived},
        {"b: the interface", [&] { return b.GetComponent<Marked>(); }, static_cast<Marked*>(&marked)},
        {"b: all components",
         [&] { return b.GetComponents<Component>().size() == 3 ? &b : nullptr; }, &b},
    };
    // Twice over, and backwards, so every answer is also given from memory.
    for (int round = 0; round < 2; ++round) {
        for (const Query& q : queries) EXPECT_EQ(q.ask(), q.expected) << q.what << ", round " << round;
        for (auto q = queries.rbegin(); q != queries.rend(); ++q)
            EXPECT_EQ(q->ask(), q->expected) << q->what << ", backwards, round " << round;
    }
}

}  // namespace
}  // namespace engine::testing
