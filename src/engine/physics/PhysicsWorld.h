// PhysicsWorld: the scene service that owns the simulation, created on first
// use with scene.Service<PhysicsWorld>().
//
// Each fixed step (a Phase::Physics hook, after FixedUpdate) it
//   1. drops colliders whose objects were destroyed or deactivated,
//   2. pushes poses of objects whose Transform::Version() changed into the
//      simulation, keeping the previous pose of each,
//   3. advances the simulation by the fixed delta and writes dynamic bodies'
//      poses back into their transforms,
//   4. finds trigger overlaps (a trigger with any collider): every collider
//      that moved is tested at its new pose and swept from its previous pose,
//      so a fast body cannot cross a thin trigger unseen; pairs of colliders
//      that did not move keep their state, and two colliders that never moved
//      and carry no rigid body (static scenery) do not report each other.
//      Solid contacts come from the simulation,
//   5. delivers, over a snapshot, OnTriggerEnter (in the order the sweeps met
//      them), OnTriggerStay, OnTriggerExit, then OnCollisionEnter, to every
//      component of both objects (and of the rigid body's object when that is
//      a parent). A message is skipped once either side has been destroyed,
//      deactivated or disabled, also by an earlier message of the same step.
// Enter and exit pair up: a pair entered by a sweep only exits at a later step.
// A collider placed (or moved) before the frame after its creation starts
// there; it is not swept from where it was made.
//
// Nothing of the simulation library appears here; it lives in the .cpp.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const;
    void SetGravity(Vec3 g);

    // One fixed step of `dt` seconds; the scene's hook calls it with the fixed delta.
    void Step(float dt);
    void SyncTransforms();

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers) const;
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                       bool hitTriggers) const;
    bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                    bool hitTriggers) const;
    std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance,
                                          int layerMask, bool hitTriggers) const;
    std::vector<Collider*> OverlapSphere(Vec3 position, float radius, int layerMask,
                                         bool hitTriggers) const;

    // Sweeps `self`'s shape by `motion` from its pose in the world, against
    // solid colliders other than those of its own object. Returns the
    // fraction travelled before contact (1 when free) and the contact normal.
    float SweepSolid(const Collider& self, Vec3 position, Vec3 motion, Vec3& normal) const;

    std::size_t ColliderCount() const;
    std::size_t TriggerPairCount() const;

    // [SECTION] Registration (called by the components)
    void Add(Collider& c);
    void Remove(Collider& c);
    void AttachBody(Rigidbody& rb);
    void DetachBody(Rigidbody& rb);
    Aabb Bounds(const Collider& c) const;
    Vec3 ClosestPoint(const Collider& c, Vec3 p) const;
    // Body state for Rigidbody; bodies not in the world keep theirs locally.
    Vec3 Velocity(const Rigidbody& rb) const;
    void SetVelocity(Rigidbody& rb, Vec3 v);
    Vec3 AngularVelocity(const Rigidbody& rb) const;
    void SetAngularVelocity(Rigidbody& rb, Vec3 w);
    Vec3 CenterOfMass(const Rigidbody& rb) const;
    bool IsSleeping(const Rigidbody& rb) const;
    void WakeUp(Rigidbody& rb);
    void AddForce(Rigidbody& rb, Vec3 force, ForceMode mode);
    void AddTorque(Rigidbody& rb, Vec3 torque, ForceMode mode);
    void AddForceAtPosition(Rigidbody& rb, Vec3 force, Vec3 position, ForceMode mode);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Scene& scene_;
    Scene::HookId hook_;
    Scene::HookId frameHook_;
};

}  // namespace engine
