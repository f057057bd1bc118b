// Small scenes for the item tests: a real level (merge data, a level root, a
// finish volume and a melt effect) made current on a real LevelsGenerator, the
// level controller's income stood in by a recorder of what is paid, real mesh
// renderers, materials and text labels, and builders for falling items, block
// stacks and obstacles.
//
// Frames are 0.02 s, one fixed physics step each, so contacts land in the
// frame after the move that makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "effects/ParticlesController.h"
#include "effects/StillParticles.h"
#include "effects/VisualEffect.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/MergeQueueData.h"
#include "items/Axe.h"
#include "items/Block.h"
#include "items/Item.h"
#include "items/Meltable.h"
#include "items/Obstacle.h"
#include "items/Stem.h"

namespace itemstest {

constexpr float kFrame = 0.02f;

template <class T>
T& Live(T* object) {
    if (!object) throw std::runtime_error("items test: an object the test relies on is gone");
    return *object;
}

// A block with nothing of its own: costs health, never melts or breaks.
class PlainBlock : public Block {
    ENGINE_COMPONENT(PlainBlock)
};

// Sets one serialized field the way the data loader does.
template <class T>
struct FieldSetter {
    std::string_view name;
    T value;
    template <class F>
    void operator()(std::string_view field, F& target, unsigned = 0) {
        if constexpr (std::is_same_v<F, T>) {
            if (field == name) target = value;
        }
    }
};
template <class C, class T>
void SetField(C& component, std::string_view name, T value) {
    FieldSetter<T> setter{name, value};
    component.Reflect(setter);
}

enum class Kind { Plain, Stem, Meltable };

class ItemsFixture : public ::testing::Test {
protected:
    ItemsFixture() {
        engine::Log::SetStderr(false);
        engine::Random::SetSeed(11);

        // Health of level L: (1 + 0.1 L) x 10; income: (1 + 0.1 L) x 5.
        auto& data = scene.CreateGameObject("Merge data").AddComponent<MergeQueueData>();
        data.healthStep.valueRange = {10, 10};
        data.incomeStep.valueRange = {5, 5};
        mergeData = &data;
        level = &scene.CreateGameObject("Level");
        finish = &Volume("Finish", {0, 0, 0}, {4, 0.5f, 4});
        finish->tag = "Finish";
        meltPs = &Effect("Melt effect");
        Level& live = level->AddComponent<Level>();
        live.SetMergeQueueData(mergeData);
        live.SetFinish(&finish->transform());
        live.SetMeltPs(meltPs);
        generator = &scene.CreateGameObject("Levels").AddComponent<LevelsGenerator>();
        generator->SetCurrentLevel(&live);

        Item::OnFinish.Subscribe([this](Item&) { log.push_back("finish"); });
        Item::OnDestroyed.Subscribe([this](Item&) { log.push_back("destroyed"); });
        Block::OnDestroyed.Subscribe([this] { log.push_back("shard"); });
        // What the level controller does with a melted block and a broken stem:
        // pay the item's income (and float it above a stem).
        Meltable::OnMelted.Subscribe([this](Meltable& m, Item& by) {
            log.push_back("melted " + m.gameObject().name);
            Pay(mergeData->GetIncome(by.Level()));
        });
        Item::OnStemBroken.Subscribe([this](Item& by, engine::Vec3 stem) {
            const std::uint64_t amount = mergeData->GetIncome(by.Level());
            Pay(amount);
            scoreTexts.push_back({stem + engine::Vec3(0, 1, -1.5f), engine::Color(1, 1, 1, 1), "$" + std::to_string(amount)});
        });
        Obstacle::OnDestroyed.Subscribe(
            [this](Obstacle& o) { log.push_back("obstacle " + o.gameObject().name); });
    }
    ~ItemsFixture() override { engine::Log::SetStderr(true); }

    void Pay(std::uint64_t amount) {
        gold += amount;
        log.push_back("gold " + std::to_string(amount));
    }
    // No live level: the level was torn down under the items.
    void RemoveLevel() { generator->SetCurrentLevel(nullptr); }

    // The material a renderer draws with now: its own instance, or the shared one.
    static engine::Material* Drawn(engine::Component* renderer) {
        auto* r = dynamic_cast<engine::MeshRenderer*>(renderer);
        if (!r) return nullptr;
        return r->HasMaterialInstance() ? &r->material() : &r->sharedMaterial();
    }

    engine::GameObject& Volume(const std::string& name, engine::Vec3 position, engine::Vec3 size,
                               engine::Transform* parent = nullptr) {
        engine::GameObject& go = scene.CreateGameObject(name, parent);
        go.transform().SetPosition(position);
        auto& box = go.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return go;
    }

    // An effect whose system leaves one still particle per play where it stood.
    VisualEffect& Effect(const std::string& name) {
        engine::GameObject& go = scene.CreateGameObject(name);
        go.SetActive(false);
        testsupport::AddStillParticleSystem(go);
        auto& effect = go.AddComponent<VisualEffect>();
        go.SetActive(true);
        return effect;
    }
    static std::vector<engine::Vec3> Played(const VisualEffect& effect) {
        std::vector<engine::Vec3> out;
        for (const auto& p :
             Live(effect.gameObject().GetComponent<engine::ParticleSystem>()).particles())
            out.push_back(p.position);
        return out;
    }

    // The shared effects singleton with its hit, speed and explosion effects.
    ParticlesController& Particles() {
        engine::GameObject& go = scene.CreateGameObject("Particles");
        go.SetActive(false);
        auto& pc = go.AddComponent<ParticlesController>();
        pc.hitPS = &Effect("Hit");
        pc.speedPs = &Effect("Speed");
        pc.explosionPs = &Effect("Explosion");
        go.SetActive(true);
        return pc;
    }

    // A falling-ready axe of `itemLevel` at `position`, with a label and a
    // trail, woken as a template copy would be.
    // `before` adds components ahead of the item's, so they hear contacts first.
    Axe& MakeItem(int itemLevel, engine::Vec3 position, float speed = 10,
                  const std::function<void(engine::GameObject&)>& before = {}) {
        engine::GameObject& go = scene.CreateGameObject("Item");
        go.SetActive(false);
        go.transform().SetPosition(position);
        auto& sphere = go.AddComponent<engine::SphereCollider>();
        sphere.radius = 0.2f;
        sphere.isTrigger = true;
        if (before) before(go);
        engine::GameObject& label = scene.CreateGameObject("Label", &go.transform());
        engine::GameObject& trail = scene.CreateGameObject("Trail", &go.transform());
        engine::GameObject& body = scene.CreateGameObject("Model", &go.transform());
        auto& axe = go.AddComponent<Axe>();
        axe.levelText = &label.AddComponent<engine::TextMesh>();
        axe.trail = &trail;
        axe.model = &body.AddComponent<engine::MeshRenderer>();
        axe.fallRotation = {0, 0, 90};
        axe.fallSpeed = speed;
        SetField(axe, "level", itemLevel);
        go.SetActive(true);
        return axe;
    }

    // A block one unit high at height y; a meltable melts through as the item
    // sinks from its top to 0.3 below its middle.
    Block& MakeBlock(Kind kind, float y, float damage, const std::string& name,
                     int shardCount = 0) {
        engine::GameObject& go = Volume(name, {0, y, 0}, {1, 1, 1});
        go.tag = "Block";
        go.SetActive(false);
        Block* block = nullptr;
        switch (kind) {
            case Kind::Plain:
                block = &go.AddComponent<PlainBlock>();
                break;
            case Kind::Stem:
                block = &go.AddComponent<Stem>();
                break;
            case Kind::Meltable: {
                auto& m = go.AddComponent<Meltable>();
                m.melterRemapParams = {-0.3f, 0.5f, 0, 1};
                m.meshRenderer = &go.AddComponent<engine::MeshRenderer>();
                block = &m;
                break;
            }
        }
        Block& made = Live(block);
        SetField(made, "damage", damage);
        for (int i = 0; i < shardCount; ++i) {
            engine::GameObject& shard = scene.CreateGameObject(name + " shard", &go.transform());
            shard.transform().SetLocalPosition({0.3f * static_cast<float>(i) - 0.3f, 0, 0});
            shard.AddComponent<engine::BoxCollider>().size = engine::Vec3(0.2f);
            auto& rb = shard.AddComponent<engine::Rigidbody>();
            rb.isKinematic = true;
            rb.useGravity = false;
            made.shards.emplace_back(&rb);
        }
        made.explosionForce = {5, 10};
        go.SetActive(true);
        return made;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kFrame);
    }
    // Steps until `done` or `limit` frames; true when done.
    bool RunUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            scene.Step(kFrame);
        }
        return done();
    }

    struct ScoreText {
        engine::Vec3 position;
        engine::Color color;
        std::string text;
    };

    engine::Scene scene;
    MergeQueueData* mergeData = nullptr;
    engine::GameObject* level = nullptr;
    engine::GameObject* finish = nullptr;
    VisualEffect* meltPs = nullptr;
    LevelsGenerator* generator = nullptr;
    std::uint64_t gold = 0;
    std::vector<std::string> log;
    std::vector<ScoreText> scoreTexts;
};

}  // namespace itemstest
