// Collide and slide: each pass sweeps the capsule along what is left of the
// motion, stops a skin's width short of the first solid surface and keeps the
// part of the motion along that surface. Moving sideways first lifts the
// capsule by stepOffset and puts it down again afterwards, which is how it
// climbs steps; the vertical pass decides isGrounded.
#include "engine/physics/CharacterController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
constexpr int kPasses = 4;
}  // namespace

CollisionFlags CharacterController::Move(Vec3 motion) {
    Vec3 start = transform().position();
    PhysicsWorld* world = scene().FindService<PhysicsWorld>();
    if (!world || !isActiveAndEnabled() || glm::length(motion) < minMoveDistance) {
        if (!world || !isActiveAndEnabled()) transform().SetPosition(start + motion);
        return flags_;
    }
    const float walkable = std::cos(slopeLimit * math::kDeg2Rad);
    CollisionFlags flags = CollisionFlags::None;
    Vec3 pos = start;

    // Distance free along `move` from pos, stopping a skin short of contact;
    // negative when nothing lies within a skin beyond the end of the move.
    // The sweep starts a skin behind pos, since sweeps that begin touching a
    // surface may miss it.
    auto freeDistance = [&](Vec3 move, Vec3& n) {
        float len = glm::length(move);
        Vec3 dir = move / len;
        float reach = len + 2 * skinWidth;
        float f = world->SweepSolid(*this, pos - dir * skinWidth, dir * reach, n);
        if (f >= 1) return -1.0f;
        return std::max(0.0f, f * reach - 2 * skinWidth);
    };

    // Setting down after a lift rests on whatever holds the capsule up, edges
    // included, so it does not slide back off the step it climbed.
    enum Pass { Sideways, Vertical, SetDown };
    auto slide = [&](Vec3 move, Pass kind) {
        const bool horizontal = kind == Sideways;
        for (int pass = 0; pass < kPasses; ++pass) {
            float len = glm::length(move);
            if (len < 1e-6f) return;
            Vec3 n{0};
            float free = freeDistance(move, n);
            if (free < 0) {
                pos += move;
                return;
            }
            float travel = std::min(free, len);
            pos += move * (travel / len);
            if (kind == SetDown && n.y > 0.05f) {
                flags = flags | CollisionFlags::Below;
                return;
            }
            if (n.y >= walkable) flags = flags | CollisionFlags::Below;
            else if (n.y <= -walkable) flags = flags | CollisionFlags::Above;
            else flags = flags | CollisionFlags::Sides;
            Vec3 rest = move * (1 - travel / len);
            if (horizontal && n.y < walkable) {
                // Walls turn the motion along them, never up them.
                Vec3 wall(n.x, 0, n.z);
                float wl = glm::length(wall);
                if (wl < 1e-6f) return;
                wall /= wl;
                rest -= wall * glm::dot(rest, wall);
                rest.y = 0;
            } else {
                rest -= n * glm::dot(rest, n);
            }
            move = rest;
        }
    };

    Vec3 horizontal(motion.x, 0, motion.z);
    float lifted = 0;
    bool sideways = glm::length(horizontal) > 1e-6f;
    if (sideways && stepOffset > 0 && grounded_) {
        Vec3 n{0};
        float free = freeDistance(Vec3(0, stepOffset, 0), n);
        lifted = free < 0 ? stepOffset : std::min(stepOffset, free);
        pos.y += lifted;
    }
    if (motion.y > 0) slide(Vec3(0, motion.y, 0), Vertical);
    if (sideways) slide(horizontal, Sideways);
    float down = lifted + std::max(0.0f, -motion.y);
    if (down > 0) {
        CollisionFlags before = flags;
        flags = CollisionFlags::None;
        slide(Vec3(0, -down, 0), lifted > 0 ? SetDown : Vertical);
        flags = before | flags;
    }

    grounded_ = HasFlag(flags, CollisionFlags::Below);
    flags_ = flags;
    float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (pos - start) / dt : Vec3(0);
    transform().SetPosition(pos);
    return flags;
}

bool CharacterController::SimpleMove(Vec3 speed) {
    float dt = Time::deltaTime();
    fallSpeed_ = grounded_ ? 0.0f : fallSpeed_;
    fallSpeed_ += Physics::gravity().y * dt;
    Move(Vec3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
    if (grounded_) fallSpeed_ = 0;
    return grounded_;
}

}  // namespace engine
