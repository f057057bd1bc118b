// CharacterController: a capsule that moves only when told to, sliding along
// walls and climbing steps up to `stepOffset`; it is not pushed by forces.
//
// Move sweeps the capsule through the world (solid colliders only, triggers
// are passed through and reported by the world's step as usual), so it stops
// at the first wall and slides along it. Move applies no gravity; SimpleMove
// does, accumulating fall speed while the controller is in the air.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CharacterController : public Collider {
    ENGINE_COMPONENT(CharacterController)
public:
    float radius = 0.5f;
    float height = 2;          // full height along y, caps included
    float stepOffset = 0.3f;
    float slopeLimit = 45;     // degrees: steeper surfaces count as walls
    float skinWidth = 0.02f;
    float minMoveDistance = 0.001f;

    template <class V>
    void Reflect(V& v) {
        v("center", center);
        v("radius", radius);
        v("height", height);
        v("stepOffset", stepOffset);
        v("slopeLimit", slopeLimit);
        v("skinWidth", skinWidth);
        v("minMoveDistance", minMoveDistance);
    }
    Kind kind() const override { return Kind::Capsule; }
    Vec3 dimensions() const override { return {radius, height, 1}; }

    // Moves by `motion` (world units, gravity not included); returns what was
    // touched on the way.
    CollisionFlags Move(Vec3 motion);
    // Moves at `speed` (units per second, y ignored) for this frame's delta
    // with gravity; returns isGrounded().
    bool SimpleMove(Vec3 speed);

    bool isGrounded() const { return grounded_; }
    CollisionFlags collisionFlags() const { return flags_; }
    Vec3 velocity() const { return velocity_; }

private:
    bool grounded_ = false;
    CollisionFlags flags_ = CollisionFlags::None;
    Vec3 velocity_{0};
    float fallSpeed_ = 0;
};

}  // namespace engine
