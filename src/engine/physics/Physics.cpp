/*
 * Forwards the static physics queries to the PhysicsWorld of the current scene. Each call looks
 * the world up again through CurrentWorld, so a scene change takes effect at once, and the
 * overloads that reach the world first turn the trigger option into a plain bool with HitTriggers.
 * Without a scene or a world, queries report no hits and SyncTransforms does nothing, while
 * gravity falls back to a value kept here.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
// Outlives any single scene: SetGravity overwrites it, and gravity() returns it when there is no
// world.
Vec3 gGravity{0, -9.81f, 0};

// May return null, so callers test the result before using it.
PhysicsWorld* CurrentWorld() {
    Scene* s = Scene::Current();
    return s ? s->FindService<PhysicsWorld>() : nullptr;
}
// The global flag is read at the time of the query, so changing it affects the next UseGlobal
// call; Ignore and Collide bypass it.
bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::UseGlobal ? Physics::queriesHitTriggers
                                                   : q == QueryTriggerInteraction::Collide;
}
}  // namespace

bool Physics::queriesHitTriggers = true;

namespace detail {
// Gives the last value passed to SetGravity, not necessarily the initial one.
Vec3 DefaultGravity() { return gGravity; }
}  // namespace detail

// Needs a non-null collider, since these two return references; the RaycastHit accessors below
// return null for a hit without one.
GameObject& Collision::gameObject() const { return collider->gameObject(); }
Transform& Collision::transform() const { return collider->transform(); }
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
// Looked up on each call rather than stored in the hit, so it reflects the object's parents at
// that moment.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

Vec3 Physics::gravity() {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->gravity() : gGravity;
}

// Updates the stored value and the current world together. Called before any scene exists, it
// still changes what gravity() returns.
void Physics::SetGravity(Vec3 g) {
    gGravity = g;
    if (PhysicsWorld* w = CurrentWorld()) w->SetGravity(g);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    PhysicsWorld* w = CurrentWorld();
    // Without a world the && stops early and hit keeps whatever the caller had in it.
    return w && w->Raycast(ray, hit, maxDistance, layerMask, HitTriggers(q));
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    // Filled only to satisfy the full overload, then discarded.
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    return Raycast(Ray{origin, direction}, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->RaycastAll(ray, maxDistance, layerMask, HitTriggers(q)) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction q) {
    PhysicsWorld* w = CurrentWorld();
    return w && w->SphereCast(ray, radius, hit, maxDistance, layerMask, HitTriggers(q));
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction q) {
    return SphereCast(Ray{origin, direction}, radius, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, int layerMask,
                                               QueryTriggerInteraction q) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->SphereCastAll(ray, radius, maxDistance, layerMask, HitTriggers(q)) : std::vector<RaycastHit>{};
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->OverlapSphere(position, radius, layerMask, HitTriggers(q)) : std::vector<Collider*>{};
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = CurrentWorld()) w->SyncTransforms();
}

}  // namespace engine
