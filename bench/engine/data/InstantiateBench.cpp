// Instantiate of a 50-node template built by the loader: a root, 7 children
// with 6 children each, every node carrying a component whose references
// point at the root and at a sibling (so the copy's references get remapped);
// and the load of that template's file.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/data/Loader.h"

namespace {

using namespace engine;

// Carries each kind of reference a copy has to remap: one to a game object, one to another
// component and a list of transforms. The plain fields beside them are simply copied values.
class Part : public Component {
    ENGINE_COMPONENT(Part)
public:
    float weight = 0;
    Vec3 offset{0};
    Ref<GameObject> root;
    Ref<Part> sibling;
    std::vector<Ref<Transform>> path;
    template <class V>
    void Reflect(V& v) {
        // These names are the JSON keys Node() writes, so a renamed key has to change in both
        // places.
        v("weight", weight);
        v("offset", offset);
        v("root", root);
        v("sibling", sibling);
        v("path", path);
    }
};

// Returns a JSON object with its closing brace left off, so the caller can add "children" before
// closing it. References are written as full paths from "Crate"; only the name is cut down to its
// last segment.
std::string Node(const std::string& name, const std::string& sibling, const std::string& parent) {
    // For "Crate" there is no slash: rfind gives npos, npos + 1 wraps to 0 and the whole string is
    // kept.
    return R"({"name": ")" + name.substr(name.rfind('/') + 1) +
           R"(", "components": [{"type": "Part", "weight": 1.5,
        "offset": [1, 2, 3], "root": "Crate", "sibling": ")" +
           sibling + R"(", "path": [")" + parent + R"(", "Crate"]}])";
}

// One root, 7 parts and 7 * 6 bits make 1 + 7 + 42 = 50 nodes.
std::string CrateTemplate() {
    std::string children;
    for (int i = 0; i < 7; ++i) {
        std::string child = "Crate/Part " + std::to_string(i);
        std::string grand;
        for (int k = 0; k < 6; ++k) {
            std::string leaf = child + "/Bit " + std::to_string(k);
            // The siblings form a ring: Bit 0 names Bit 1, which comes later in the text, and Bit
            // 5 wraps to Bit 0.
            std::string next = child + "/Bit " + std::to_string((k + 1) % 6);
            grand += (k ? ", " : "") + Node(leaf, next, child) + "}";
        }
        std::string nextChild = "Crate/Part " + std::to_string((i + 1) % 7);
        children +=
            (i ? ", " : "") + Node(child, nextChild, "Crate") + R"(, "children": [)" + grand + "]}";
    }
    return R"({"templates": [)" + Node("Crate", "Crate", "Crate") + R"(, "children": [)" +
           children + "]}]}";
}

void BM_InstantiateLoadedTemplate50(benchmark::State& state) {
    Scene scene;
    ComponentRegistry registry;
    registry.Add<Part>();
    DataLoader loader(scene, registry);
    loader.AddTemplates("bench/crate.json", CrateTemplate());
    loader.Load();
    const GameObject& crate = *scene.FindTemplate("Crate");
    for (auto _ : state) {
        GameObject& copy = scene.Instantiate(crate, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
        benchmark::DoNotOptimize(&copy);
        // Removing the copy is not timed, and doing it each round keeps copies from piling up in
        // the scene.
        state.PauseTiming();
        scene.Destroy(copy);
        scene.Step(0.02f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateLoadedTemplate50)->Unit(benchmark::kMicrosecond);

// The load itself: parse, check, build and resolve the same file.
void BM_LoadTemplateFile50(benchmark::State& state) {
    ComponentRegistry registry;
    registry.Add<Part>();
    const std::string text = CrateTemplate();
    for (auto _ : state) {
        // A new scene and loader each round, so the template is built from nothing; their
        // construction and destruction are timed too. The text and the registry are made once,
        // outside the loop.
        Scene scene;
        DataLoader loader(scene, registry);
        loader.AddTemplates("bench/crate.json", text);
        loader.Load();
        benchmark::DoNotOptimize(scene.FindTemplate("Crate"));
    }
}
BENCHMARK(BM_LoadTemplateFile50)->Unit(benchmark::kMicrosecond);

}  // namespace
