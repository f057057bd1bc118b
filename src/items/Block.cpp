#include "items/Block.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/Tween.h"
#include "grid/ILevelStage.h"

namespace {
constexpr float kExplosionRadius = 5.0f;
constexpr float kShardShrinkDelay = 0.1f;
constexpr float kShardShrinkDuration = 1.0f;
}  // namespace

void Block::Destroy() {
    if (isDestroyed_) return;
    isDestroyed_ = true;
    Explode();
}

void Block::Explode() {
    ILevelStage* live = ILevelStage::Live();
    engine::Transform* level = live ? &live->Root() : nullptr;
    const engine::Vec3 origin = transform().position();
    std::vector<engine::Rigidbody*> bodies;
    for (const auto& shard : shards) {
        engine::Rigidbody* body = shard.Get();
        if (!body || body->IsDestroyed()) continue;
        // Under the level the shards outlive the block and go with the level.
        body->transform().SetParent(level, true);
        body->isKinematic = false;
        bodies.push_back(body);
    }
    // The world learns of the new dynamic bodies now, so the impulses below
    // act on them instead of on the kinematic ones they were.
    if (!bodies.empty()) scene().Service<engine::PhysicsWorld>().SyncTransforms();
    for (engine::Rigidbody* body : bodies) {
        const float force = engine::Random::Range(explosionForce.x, explosionForce.y);
        const engine::Vec3 centre =
            origin + engine::Vec3(0, 0, 1) * engine::Random::Range(0.1f, 0.7f);
        body->AddExplosionForce(force, centre, kExplosionRadius, 0, engine::ForceMode::Impulse);
        body->AddTorque(engine::Vec3(0, 0, 1) * engine::Random::Range(-60.0f, 60.0f),
                        engine::ForceMode::Force);
        engine::GameObject& piece = body->gameObject();
        engine::Tween::Scale(body->transform(), 0.0f, kShardShrinkDuration)
            .SetDelay(kShardShrinkDelay)
            .SetId("shard")
            .OnComplete([&piece] { piece.scene().Destroy(piece); });
        OnDestroyed.Raise();
    }
}
