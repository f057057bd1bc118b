// Colliders: the shapes the physics world knows, one world object each.
//
// A collider takes part while it is enabled on an active object: OnEnable
// adds it to the scene's PhysicsWorld, OnDisable removes it (pairs it was in
// end silently, without exit messages). Its pose is its transform's plus
// `center`, and the transform's scale is baked into the shape. A trigger
// reports overlaps (OnTriggerEnter/Stay/Exit) and pushes nothing; a solid one
// collides with rigid bodies. Fields may change at any time; the world notices
// at its next step and rebuilds the shape only then.
#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderEntry;
}

class Collider : public Component {
public:
    Collider() = default;
    // A copy is not in any world yet.
    Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger), center(other.center) {}
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center{0};  // in the object's local space

    // The rigid body on this object or its nearest ancestor, or null.
    Rigidbody* attachedRigidbody() const;
    // The world-space box around the shape (empty at the origin while the
    // collider is not in a world).
    Aabb bounds() const;
    // Nearest point of the shape to `position` (the point itself if inside).
    Vec3 ClosestPoint(Vec3 position) const;

    template <class V>
    void Reflect(V& v) {
        v("isTrigger", isTrigger);
        v("center", center);
    }

    enum class Kind { Box, Sphere, Capsule };
    virtual Kind kind() const = 0;
    // The shape's own numbers, unscaled: a box's size; (radius, 0, 0) for a
    // sphere; (radius, height, direction) for a capsule.
    virtual Vec3 dimensions() const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    detail::ColliderEntry* entry_ = nullptr;
};

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vec3 size{1};

    template <class V>
    void Reflect(V& v) {
        Collider::Reflect(v);
        v("size", size);
    }
    Kind kind() const override { return Kind::Box; }
    Vec3 dimensions() const override { return size; }
};

// A box fitted to a mesh's local bounds; until meshes arrive the bounds are
// given explicitly (min and max corners in local space).
class MeshBoundsCollider : public BoxCollider {
    ENGINE_COMPONENT(MeshBoundsCollider)
public:
    void FitBounds(Vec3 localMin, Vec3 localMax) {
        center = (localMin + localMax) * 0.5f;
        size = glm::abs(localMax - localMin);
    }
};

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;

    template <class V>
    void Reflect(V& v) {
        Collider::Reflect(v);
        v("radius", radius);
    }
    Kind kind() const override { return Kind::Sphere; }
    Vec3 dimensions() const override { return {radius, 0, 0}; }
};

// A capsule standing along local axis `direction` (0 = x, 1 = y, 2 = z);
// `height` is the full length, caps included.
class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    template <class V>
    void Reflect(V& v) {
        Collider::Reflect(v);
        v("radius", radius);
        v("height", height);
        v("direction", direction);
    }
    Kind kind() const override { return Kind::Capsule; }
    Vec3 dimensions() const override { return {radius, height, static_cast<float>(direction)}; }
};

}  // namespace engine
