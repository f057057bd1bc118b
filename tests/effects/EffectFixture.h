// A small scene for effect tests: particle systems set up so that every Play
// leaves exactly one still particle, in world space, where the system stood.
// The list of particle positions is then the list of places it was played.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/StillParticles.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"

namespace effectstest {

// Runs test actions inside a frame's Update, where game code makes its calls.
// (A call between frames counts as made in the coming frame, so its waits
// would end one frame later than the same call from game code.)
class FrameDriver : public engine::Component {
    ENGINE_COMPONENT(FrameDriver)
public:
    std::vector<std::function<void()>> pending;

protected:
    void Update() override {
        auto now = std::move(pending);
        pending.clear();
        for (auto& action : now) action();
    }
};

// Quarter-second frames keep every wait exact in binary.
constexpr float kFrame = 0.25f;

// The object behind a pointer or reference the test relies on; throws when it
// is gone, so the test fails instead of crashing (and optimised builds see no
// null path).
template <class T>
T& Live(T* object) {
    if (!object) throw std::runtime_error("effects test: an object the test relies on is gone");
    return *object;
}
template <class T>
T& Live(const engine::Ref<T>& ref) {
    return Live(ref.Get());
}

inline bool Near(engine::Vec3 a, engine::Vec3 b, float eps = 1e-4f) {
    return glm::length(a - b) < eps;
}

class EffectFixture : public ::testing::Test {
protected:
    EffectFixture() {
        engine::Log::SetStderr(false);
        engine::Random::SetSeed(7);
        driver = &scene.CreateGameObject("Driver").AddComponent<FrameDriver>();
    }
    ~EffectFixture() override { engine::Log::SetStderr(true); }

    // An inactive object with a one-particle-per-Play system; `extra` adds
    // components before the object wakes, as a loaded file would.
    engine::GameObject& MakeEffectObject(const std::string& name,
                                         const std::function<void(engine::GameObject&)>& extra = {},
                                         engine::Transform* parent = nullptr) {
        engine::GameObject& go = scene.CreateGameObject(name, parent);
        go.SetActive(false);
        testsupport::AddStillParticleSystem(go);
        if (extra) extra(go);
        go.SetActive(true);
        return go;
    }


    static std::vector<engine::Vec3> Positions(const engine::ParticleSystem& ps) {
        std::vector<engine::Vec3> out;
        for (const auto& p : ps.particles()) out.push_back(p.position);
        return out;
    }

    // Runs one frame in whose Update `action` is called.
    void InFrame(std::function<void()> action) {
        driver->pending.push_back(std::move(action));
        scene.Step(kFrame);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kFrame);
    }

    engine::Scene scene;
    FrameDriver* driver = nullptr;
};

}  // namespace effectstest
