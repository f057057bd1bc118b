// The dispatcher's own cost in a scene shaped like a level: a deep tree of
// groups whose leaves carry a few components, most of which have no per-frame
// hook, with some subtrees switched off; and component lookups that miss, as
// most of them do.
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace {

using namespace engine;

class Ticker : public Component {
    ENGINE_COMPONENT(Ticker)
public:
    float elapsed = 0;

protected:
    void Update() override { elapsed += Time::deltaTime(); }
};

// Components with no per-frame hook: data and event receivers.
class Holder : public Component {
    ENGINE_COMPONENT(Holder)
public:
    int value = 0;
};
class Receiver : public Component {
    ENGINE_COMPONENT(Receiver)
public:
    int starts = 0;

protected:
    void Start() override { ++starts; }
};
class Absent : public Component {
    ENGINE_COMPONENT(Absent)
};

// Level > 20 rows > 10 cells > 5 leaves; every tenth leaf updates and every
// seventh row is off.
GameObject& Populate(Scene& scene) {
    GameObject& level = scene.CreateGameObject("Level");
    GameObject* deepest = nullptr;
    int leaves = 0;
    for (int r = 0; r < 20; ++r) {
        GameObject& row = scene.CreateGameObject("Row", &level.transform());
        for (int c = 0; c < 10; ++c) {
            GameObject& cell = scene.CreateGameObject("Cell", &row.transform());
            cell.AddComponent<Holder>();
            for (int l = 0; l < 5; ++l, ++leaves) {
                GameObject& leaf = scene.CreateGameObject("Leaf", &cell.transform());
                leaf.AddComponent<Holder>();
                leaf.AddComponent<Receiver>();
                if (leaves % 10 == 0) leaf.AddComponent<Ticker>();
                deepest = &leaf;
            }
        }
        if (r % 7 == 3) row.SetActive(false);
    }
    for (int i = 0; i < 3; ++i) scene.Step(1.0f / 60.0f);  // past the first Starts
    return *deepest;
}

void BM_SceneStepMostlyIdle(benchmark::State& state) {
    Scene scene;
    Populate(scene);
    for (auto _ : state) scene.Step(1.0f / 60.0f);
    state.counters["components"] = static_cast<double>(scene.FindObjectsOfType<Component>(true).size());
}
BENCHMARK(BM_SceneStepMostlyIdle)->Unit(benchmark::kMicrosecond);

// A lookup up the tree for a type nobody has: every component on the way is
// asked and is not one.
void BM_GetComponentInParentMiss(benchmark::State& state) {
    Scene scene;
    GameObject& leaf = Populate(scene);
    for (auto _ : state) benchmark::DoNotOptimize(leaf.GetComponentInParent<Absent>());
}
BENCHMARK(BM_GetComponentInParentMiss)->Unit(benchmark::kNanosecond);

// The renderer's per-frame scans: every component of a level-sized scene with
// a loaded template beside it, asked for the few of one type (a light) and
// for the many of another (one in every cell).
void FindObjectsOfTypeInLevel(benchmark::State& state, bool many) {
    Scene scene;
    Populate(scene);
    GameObject& tpl = scene.CreateGameObject("Template", &scene.Templates().transform());
    for (int i = 0; i < 50; ++i) scene.CreateGameObject("Part", &tpl.transform()).AddComponent<Ticker>();
    std::size_t found = 0;
    for (auto _ : state) {
        found = many ? scene.FindObjectsOfType<Receiver>().size() : scene.FindObjectsOfType<Ticker>().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["components"] = static_cast<double>(scene.FindObjectsOfType<Component>(true).size());
}
void BM_FindObjectsOfTypeFew(benchmark::State& state) { FindObjectsOfTypeInLevel(state, false); }
void BM_FindObjectsOfTypeMany(benchmark::State& state) { FindObjectsOfTypeInLevel(state, true); }
BENCHMARK(BM_FindObjectsOfTypeFew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindObjectsOfTypeMany)->Unit(benchmark::kMicrosecond);

}  // namespace
