// Rigidbody: makes the collider on its object move under forces (dynamic) or
// follow its transform while pushing dynamic bodies (kinematic).
//
// The body is built from the first enabled collider of its object (solid ones
// first); further colliders of the object follow the transform. A dynamic
// body owns its transform's pose: after each fixed step the world writes the
// body's pose back. Setting the transform of a dynamic body teleports it.
// Forces added with ForceMode::Force or Acceleration act during the next fixed
// step only; impulses and velocity changes apply at once.
#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct ColliderEntry;
}

class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1;
    float drag = 0;         // linear velocity loses drag * v per second
    float angularDrag = 0.05f;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    template <class V>
    void Reflect(V& v) {
        v("isKinematic", isKinematic);
        v("useGravity", useGravity);
        v("mass", mass);
        v("drag", drag);
        v("angularDrag", angularDrag);
        v("constraints", constraints);
    }

    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(Vec3 w);
    // World-space centre of mass (the shape's centre).
    Vec3 worldCenterOfMass() const;
    bool IsSleeping() const;
    void WakeUp();

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    // A push at the centre of mass, of explosionForce falling off linearly to
    // nothing at `explosionRadius` from `explosionPosition` (radius 0: full
    // strength at any distance), directed away from that position moved down
    // by upwardsModifier, so bodies level with the blast are also lifted.
    void AddExplosionForce(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

    // Moves a kinematic body to a pose (through its transform, so it is swept).
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    detail::ColliderEntry* entry_ = nullptr;  // the collider that carries the body
    // Held while the body is not in a world.
    Vec3 velocity_{0};
    Vec3 angularVelocity_{0};
};

}  // namespace engine
