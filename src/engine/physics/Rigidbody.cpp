/*
 * Forwards a rigid body's state and forces to the scene's PhysicsWorld and holds velocities itself
 * only while there is none. Enabling attaches the body, creating the world if needed, and
 * disabling detaches it. Reads and velocity writes look the world up without creating it, while
 * force calls create it on first use. Explosions are reduced to a single AddForce, and moves go
 * through the transform.
 */
#include "engine/physics/Rigidbody.h"

#include <glm/gtx/norm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Null until something in the scene has asked for physics, so callers test the result.
PhysicsWorld* WorldOf(const Rigidbody& rb) { return rb.scene().FindService<PhysicsWorld>(); }
}  // namespace

// Copies the settings only: entry_ and both velocities keep their defaults, so two bodies never
// share one collider entry.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      isKinematic(other.isKinematic),
      useGravity(other.useGravity),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      constraints(other.constraints) {}

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() { scene().Service<PhysicsWorld>().AttachBody(*this); }

void Rigidbody::OnDisable() {
    if (auto* w = WorldOf(*this)) w->DetachBody(*this);
}

Vec3 Rigidbody::velocity() const {
    auto* w = WorldOf(*this);
    return w ? w->Velocity(*this) : velocity_;
}
void Rigidbody::SetVelocity(Vec3 v) {
    if (auto* w = WorldOf(*this)) w->SetVelocity(*this, v);
    else velocity_ = v;
}
Vec3 Rigidbody::angularVelocity() const {
    auto* w = WorldOf(*this);
    return w ? w->AngularVelocity(*this) : angularVelocity_;
}
void Rigidbody::SetAngularVelocity(Vec3 v) {
    if (auto* w = WorldOf(*this)) w->SetAngularVelocity(*this, v);
    else angularVelocity_ = v;
}
Vec3 Rigidbody::worldCenterOfMass() const {
    auto* w = WorldOf(*this);
    // With no world there is no shape centre to ask for, so the object's position is used.
    return w ? w->CenterOfMass(*this) : transform().position();
}
bool Rigidbody::IsSleeping() const {
    auto* w = WorldOf(*this);
    return w && w->IsSleeping(*this);
}
void Rigidbody::WakeUp() {
    if (auto* w = WorldOf(*this)) w->WakeUp(*this);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    scene().Service<PhysicsWorld>().AddForce(*this, force, mode);
}
void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    scene().Service<PhysicsWorld>().AddTorque(*this, torque, mode);
}
void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    scene().Service<PhysicsWorld>().AddForceAtPosition(*this, force, position, mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    Vec3 center = worldCenterOfMass();
    float distance = glm::length(center - explosionPosition);
    // Distance is measured to the real explosion position, so upwardsModifier changes the
    // direction but not the strength. With radius 10 and force 100, a centre 4 away gets 100 * (1
    // - 0.4) = 60, and one 10 away gets nothing.
    if (explosionRadius > 0 && distance >= explosionRadius) return;
    float strength = explosionRadius > 0 ? explosionForce * (1 - distance / explosionRadius) : explosionForce;
    // The modifier lowers the point the push comes from, so bodies level with
    // the explosion are thrown up as well as out.
    Vec3 from = explosionPosition - Vec3(0, upwardsModifier, 0);
    Vec3 dir = center - from;
    float len2 = glm::length2(dir);
    // A centre lying on the push point gives no direction, so the push goes straight up instead of
    // dividing by zero.
    dir = len2 > 1e-12f ? dir / std::sqrt(len2) : Vec3(0, 1, 0);
    AddForce(dir * strength, mode);
}

void Rigidbody::MovePosition(Vec3 position) { transform().SetPosition(position); }
void Rigidbody::MoveRotation(Quat rotation) { transform().SetRotation(rotation); }

}  // namespace engine
