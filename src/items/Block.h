// Block: the abstract base of the blocks stacked in the columns. An item that
// enters one (its collider is tagged "Block") loses the block's Damage; a
// destroyed block explodes into physical shards.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

class Block : public engine::Component {
public:
    // Raised by every block explosion.
    static inline engine::ClassEvent<> OnDestroyed;

    // The block's pieces, kinematic until the explosion.
    std::vector<engine::Ref<engine::Rigidbody>> shards;
    // Range of the impulse given to each shard: x minimum, y maximum.
    engine::Vec2 explosionForce{0};

    // Health an item loses when it enters the block.
    float Damage() const { return damage_; }
    // Set once, when the block is destroyed or fully melted. Hides the
    // engine's Object::IsDestroyed (a pending destruction), which is a
    // different question.
    bool IsDestroyed() const { return isDestroyed_; }

    // Marks the block destroyed and explodes, once; later calls do nothing.
    void Destroy();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("damage", damage_);
        v("shards", shards);
        v("explosionForce", explosionForce);
    }

protected:
    // Launches the shards under the live level (under the scene root when the
    // level is gone) and raises OnDestroyed once per shard; the shards are
    // removed 1.1 s later. The block's own removal is the kinds' business.
    virtual void Explode();

private:
    float damage_ = 0;
    bool isDestroyed_ = false;
};
