// One frame of a busy scene: game objects with a trivial Update and running
// position tweens, measured through Scene::Step so the dispatcher, the tween
// pass and the transform writes are all in it.
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace {

using namespace engine;

class Ticker : public Component {
    ENGINE_COMPONENT(Ticker)
public:
    float elapsed = 0;

protected:
    void Update() override { elapsed += Time::deltaTime(); }
};

void Populate(Scene& scene, int objects, int tweens) {
    for (int i = 0; i < objects; ++i) {
        GameObject& go = scene.CreateGameObject("Item");
        go.AddComponent<Ticker>();
        go.transform().SetPosition({static_cast<float>(i % 50), 0, static_cast<float>(i / 50)});
        if (i < tweens)
            Tween::Move(go.transform(), go.transform().position() + Vec3{0, 2, 0}, 1.0f)
                .SetLoops(-1, LoopType::Yoyo);
    }
    for (int i = 0; i < 3; ++i) scene.Step(1.0f / 60.0f);  // past the first Start and startup reads
}

void BM_FrameWithUpdatesAndTweens(benchmark::State& state) {
    Scene scene;
    const int n = static_cast<int>(state.range(0));
    Populate(scene, n, static_cast<int>(state.range(1)));
    for (auto _ : state) scene.Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
}
// 2,000 objects with Update and 2,000 running tweens; then the same without
// tweens, to see what the tween pass itself costs.
BENCHMARK(BM_FrameWithUpdatesAndTweens)
    ->Args({2000, 2000})
    ->Args({2000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
