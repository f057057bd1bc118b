#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// The world removes every entry before it goes, and OnDisable runs before an
// object is freed, so no entry outlives its collider.
Collider::~Collider() = default;

void Collider::OnEnable() { scene().Service<PhysicsWorld>().Add(*this); }

void Collider::OnDisable() {
    if (auto* w = scene().FindService<PhysicsWorld>()) w->Remove(*this);
}

void Collider::OnDestroy() { OnDisable(); }

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

Aabb Collider::bounds() const {
    auto* w = scene().FindService<PhysicsWorld>();
    return w ? w->Bounds(*this) : Aabb{};
}

Vec3 Collider::ClosestPoint(Vec3 position) const {
    auto* w = scene().FindService<PhysicsWorld>();
    return w ? w->ClosestPoint(*this, position) : position;
}

}  // namespace engine
