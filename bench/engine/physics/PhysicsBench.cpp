// Costs of the physics world in the shapes the game gives it: a burst of
// shards among trigger blocks, a level at rest, sphere casts, and loading a
// column of many blocks (each a collider with a kinematic body), which must
// grow linearly with the count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

GameObject& MakeBox(Scene& s, Vec3 pos, Vec3 size, bool trigger) {
    GameObject& go = s.CreateGameObject("Box");
    go.transform().SetPosition(pos);
    auto& c = go.AddComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return go;
}

// A ground, a 10 x 10 grid of thin trigger blocks, and 300 shards thrown out
// from the middle; every 50 steps (a simulated second) the burst starts over.
struct Burst {
    Scene scene;
    PhysicsWorld& world = scene.Service<PhysicsWorld>();
    std::vector<Rigidbody*> shards;
    Burst() {
        MakeBox(scene, {0, -0.5f, 0}, {60, 1, 60}, false);
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z)
                MakeBox(scene, {static_cast<float>(x - 5) * 2.0f, 1, static_cast<float>(z - 5) * 2.0f},
                        {1, 0.05f, 1}, true);
        for (int i = 0; i < 300; ++i) {
            GameObject& go = MakeBox(scene, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, false);
            shards.push_back(&go.AddComponent<Rigidbody>());
        }
        Reset();
    }
    void Reset() {
        for (std::size_t i = 0; i < shards.size(); ++i) {
            float a = static_cast<float>(i) * 0.37f;
            float r = 0.3f + static_cast<float>(i % 10) * 0.1f;
            shards[i]->transform().SetPosition({std::cos(a) * r, 0.5f + static_cast<float>(i % 7) * 0.3f,
                                                std::sin(a) * r});
            shards[i]->SetVelocity({std::cos(a) * 6, 4 + static_cast<float>(i % 5), std::sin(a) * 6});
            shards[i]->SetAngularVelocity({1, 2, 3});
        }
    }
};

void BM_FixedStep_300Shards100Triggers(benchmark::State& state) {
    Burst b;
    int step = 0;
    for (auto _ : state) {
        if (++step % 50 == 0) {
            state.PauseTiming();
            b.Reset();
            state.ResumeTiming();
        }
        b.world.Step(0.02f);
    }
}
BENCHMARK(BM_FixedStep_300Shards100Triggers)->Unit(benchmark::kMicrosecond);

// The same world once everything has come to rest: the cost of a step in a
// level where nothing moves, with one item moved by its transform.
void BM_FixedStep_AtRestWithOneMovingItem(benchmark::State& state) {
    Burst b;
    for (int i = 0; i < 600; ++i) b.world.Step(0.02f);
    GameObject& item = b.scene.CreateGameObject("Item");
    item.transform().SetPosition({0, 5, 0});
    auto& sphere = item.AddComponent<SphereCollider>();
    sphere.radius = 0.1f;
    sphere.isTrigger = true;
    float y = 5;
    for (auto _ : state) {
        y = y < 0 ? 5 : y - 0.5f;
        item.transform().SetPosition({0.1f, y, 0.1f});
        b.world.Step(0.02f);
    }
}
BENCHMARK(BM_FixedStep_AtRestWithOneMovingItem)->Unit(benchmark::kMicrosecond);

// A level as the game builds one: 8 x 8 thin trigger blocks under a falling
// item moved by its transform, a few resting shards; one whole frame of the
// scene at 60 frames per second (physics is all that runs in it).
void BM_LevelFrame_FallingItemOver64Blocks(benchmark::State& state) {
    Scene scene;
    MakeBox(scene, {0, -0.5f, 0}, {20, 1, 20}, false);
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z)
            MakeBox(scene, {static_cast<float>(x - 4), 0.5f, static_cast<float>(z - 4)}, {0.9f, 0.05f, 0.9f}, true);
    for (int i = 0; i < 10; ++i)
        MakeBox(scene, {static_cast<float>(i) - 5, 0.1f, 6}, {0.2f, 0.2f, 0.2f}, false).AddComponent<Rigidbody>();
    GameObject& item = scene.CreateGameObject("Item");
    item.transform().SetPosition({0, 6, 0});
    auto& sphere = item.AddComponent<SphereCollider>();
    sphere.radius = 0.3f;
    sphere.isTrigger = true;
    for (int i = 0; i < 300; ++i) scene.Step(1.0f / 60);
    float y = 6;
    for (auto _ : state) {
        y = y < 0 ? 6 : y - 0.25f;
        item.transform().SetPosition({0.2f, y, 0.2f});
        scene.Step(1.0f / 60);
    }
}
BENCHMARK(BM_LevelFrame_FallingItemOver64Blocks)->Unit(benchmark::kMicrosecond);

void BM_SphereCast_200Colliders(benchmark::State& state) {
    Scene scene;
    Random::SetSeed(7);
    for (int i = 0; i < 200; ++i)
        MakeBox(scene, {Random::Range(-20.0f, 20.0f), Random::Range(-20.0f, 20.0f), Random::Range(-20.0f, 20.0f)},
                {1, 1, 1}, i % 4 == 0);
    scene.Service<PhysicsWorld>().Step(0.02f);
    Ray ray{{-25, 0.5f, 0.3f}, glm::normalize(Vec3{1, 0.02f, 0.01f})};
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        hits += Physics::SphereCast(ray, 0.5f, hit, 60, Physics::kAllLayers) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = hits > 0 ? 1 : 0;
}
BENCHMARK(BM_SphereCast_200Colliders);

}  // namespace

// A column of N blocks built as a level load builds it: each block's collider
// first, then its body, which attaches to that collider. The time per block
// stays flat from 1,000 to 20,000 when attaching is constant time.
void BM_LoadColumnOfBlocks(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Scene scene;
        scene.Service<PhysicsWorld>();
        for (int i = 0; i < count; ++i) {
            GameObject& go = MakeBox(scene, {0, static_cast<float>(-i), 0}, {1, 1, 1}, true);
            go.AddComponent<Rigidbody>().isKinematic = true;
        }
        benchmark::DoNotOptimize(scene.ObjectCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadColumnOfBlocks)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);
