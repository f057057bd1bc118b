// One frame of the scene's 3D effects: stepping and submitting particle
// systems, a shared burst effect played twice, and the camera brain with a
// damped follow and a blend under way.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/VirtualCamera.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60;

ParticleSystem& MakeSystem(Scene& scene, int particles) {
    GameObject& go = scene.CreateGameObject("Sparks");
    go.SetActive(false);
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.simulationSpace = ParticleSimulationSpace::World;
    ps.shape.type = ParticleShapeType::Sphere;
    ps.shape.radius = 0.2f;
    ps.startLifetime = 1e9f;
    ps.startSpeed = {1, 4};
    ps.startColor = MinMaxGradient(Color{1, 0.8f, 0.2f, 1}, Color{1, 0.3f, 0, 1});
    ps.gravityModifier = 1;
    ps.rateOverTime = 0;
    ps.maxParticles = particles;
    ps.bursts = {{0, particles, 1, 0}};
    ps.sizeOverLifetime = ParticleCurve::StartEnd(1, 0);
    ps.colorOverLifetime = ParticleGradient::StartEnd(Color{1, 1, 1, 1}, Color{1, 1, 1, 0});
    go.SetActive(true);
    return ps;
}

// Live particles advanced one frame and handed to the queue.
void BM_ParticlesSimulateAndSubmit(benchmark::State& state) {
    Scene scene;
    Camera camera;
    ParticleSystem& ps = MakeSystem(scene, static_cast<int>(state.range(0)));
    ps.Play();
    RenderQueue queue;
    for (auto _ : state) {
        ps.Simulate(kFrame);
        queue.Clear();
        ps.Submit(queue, camera);
        benchmark::DoNotOptimize(queue.billboards.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParticlesSimulateAndSubmit)->Arg(100)->Arg(1000);

// A shared 30-spark effect moved and played at two places, then cleared.
void BM_SharedBurstPlayedTwice(benchmark::State& state) {
    Scene scene;
    ParticleSystem& ps = MakeSystem(scene, 30);
    ps.maxParticles = 60;
    for (auto _ : state) {
        ps.transform().SetPosition({1, 0, 0});
        ps.Play();
        ps.transform().SetPosition({-1, 0, 0});
        ps.Play();
        benchmark::DoNotOptimize(ps.particleCount());
        ps.Clear();
    }
}
BENCHMARK(BM_SharedBurstPlayedTwice);

// A scene frame with four virtual cameras, one following a moving target with
// damping, and the brain blending between two.
void BM_CameraBrainFrame(benchmark::State& state) {
    Scene scene;
    GameObject& main = scene.CreateGameObject("Main Camera");
    main.AddComponent<Camera>();
    auto& brain = main.AddComponent<CameraBrain>();
    brain.defaultBlend = {CameraBlendStyle::EaseInOut, 1e9f};  // never ends
    Transform& target = scene.CreateGameObject("Item").transform();
    VirtualCamera* cams[4];
    for (int i = 0; i < 4; ++i) {
        cams[i] = &scene.CreateGameObject("V").AddComponent<VirtualCamera>();
        cams[i]->priority = i;
    }
    cams[3]->follow = &target;
    cams[3]->lookAt = &target;
    cams[3]->followOffset = {0, 3, -8};
    cams[3]->followDamping = 0.3f;
    scene.Step(kFrame);
    cams[2]->priority = 10;  // blend from the follower
    float y = 0;
    for (auto _ : state) {
        target.SetPosition({0, y -= 0.05f, 0});
        scene.Step(kFrame);
    }
    benchmark::DoNotOptimize(brain.IsBlending());
}
BENCHMARK(BM_CameraBrainFrame);

}  // namespace
