// The physics world over Bullet; the order of a step is written down in
// PhysicsWorld.h.
//
// Every enabled collider has one entry holding its Bullet shape and object.
// Colliders without a rigid body are static Bullet objects that we move
// ourselves when their transform's version changes; a rigid body turns its
// carrier collider's object into a btRigidBody with no motion state (with one,
// Bullet would overwrite poses we set on kinematic bodies). Trigger overlaps
// are ours, not Bullet's: Bullet's own overlap tests miss fast bodies crossing
// thin triggers, so moved colliders are swept from their previous pose.
//
// [SECTION] Conversions and entries
// [SECTION] Shapes and objects
// [SECTION] Registration
// [SECTION] Step
// [SECTION] Queries
// [SECTION] Bodies
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// [SECTION] Conversions and entries

namespace {

btVector3 B(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion B(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 G(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet's quaternion constructor takes w last and the engine's takes it first, so the components
// change places here. Passing them straight through would still compile and give a wrong rotation.
Quat G(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

constexpr float kFar = 1e5f;        // stands in for an infinite query distance
constexpr float kMinExtent = 1e-4f;  // shapes never collapse below this
constexpr float kTouching = 0.005f;  // solid contacts closer than this count

struct ShapeParams {
    Collider::Kind kind = Collider::Kind::Box;
    Vec3 size{0};  // box: full size; sphere: x radius; capsule: x radius, y height, z axis
    Vec3 center{0};
    // NaN equals NaN here, so a broken field is reported once, not every step.
    bool operator==(const ShapeParams& o) const {
        auto same = [](Vec3 a, Vec3 b) {
            for (int i = 0; i < 3; ++i)
                if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
            return true;
        };
        return kind == o.kind && same(size, o.size) && same(center, o.center);
    }
};

// Reads the collider's fields as they are now. Sync compares the result with the copy from the
// last build, and that is how a change to a plain public field such as `center` is noticed without
// a setter.
ShapeParams ParamsOf(const Collider& c) {
    ShapeParams p;
    p.kind = c.kind();
    p.center = c.center;
    p.size = c.dimensions();
    return p;
}

// Bodies need a positive mass; zero, negative and NaN become a tiny one.
float SafeMass(float m) { return m > 1e-4f ? m : 1e-4f; }

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A broken scale (NaN, infinite) counts as 1 rather than poisoning the world.
Vec3 ScaleOf(const Transform& t) {
    Vec3 s = t.lossyScale();
    return Finite(s) ? s : Vec3(1);
}

bool IsController(const Collider& c) { return dynamic_cast<const CharacterController*>(&c) != nullptr; }

}  // namespace

namespace detail {

Vec3 DefaultGravity();  // the last Physics::SetGravity, for worlds made later

// Bullet's user pointers, `Collider::entry_`, `Rigidbody::entry_` and both pair maps hold the raw
// address of an entry. The world therefore keeps entries behind unique_ptr, so a growing or
// reordered list leaves the addresses valid, and whoever frees an entry must first clear those
// pointers.
struct ColliderEntry {
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;  // set when this entry carries the rigid body
    bool controller = false;
    // Declared before `object` so that it is destroyed after it: the Bullet object keeps a plain
    // pointer to this shape.
    std::unique_ptr<btConvexShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody when `body` is set
    // Where the shape's centre sits in the world, not where the transform sits: the scaled and
    // rotated `center` offset is already included. PoseOf makes it from the transform, and Step
    // undoes the offset on the way back.
    btTransform pose = btTransform::getIdentity();
    btTransform prevPose = btTransform::getIdentity();
    std::uint64_t version = ~std::uint64_t{0};
    Vec3 scale{1};
    Vec3 builtScale{1};  // the scale baked into `shape`
    ShapeParams params;
    bool trigger = false;
    bool kinematic = false;
    // Shape dimensions after scaling, for closest points and sweep thresholds.
    Vec3 half{0};
    float radius = 0;
    float halfSegment = 0;
    int axis = 1;
    // The smallest half extent of a box, or the radius of a sphere or capsule. Step sweeps a
    // collider only when it moved farther than this.
    float minExtent = 0;
    // Rigid-body settings last applied, so unchanged ones cost nothing.
    float mass = -1, drag = -1, angularDrag = -1, dampingDt = -1;
    // Real values are 0 or 1, so -1 means "not applied to this Bullet object yet" and forces the
    // first ApplyBodySettings to write it.
    int gravityMode = -1;
    int constraints = -1;
    // The velocity going into the step. Collisions report their relative velocity from this,
    // because by the time contacts are read the solver has already changed the body's own
    // velocity.
    Vec3 preVelocity{0};
    bool moved = false;      // pose changed in this step
    bool fresh = true;       // added since the last step
    bool placing = true;     // added since the current frame began: moves are placement
    bool everMoved = false;  // moved since it was added, or carries a body
    // This entry's own position in `entries`, which lets Remove find its slot without a search.
    // Code that reorders the list must keep it right.
    std::size_t index = 0;

    // Null for colliders without a body. The answer depends on `body` as well as on the object, so
    // code that still needs the rigid body must ask before it clears `body`.
    btRigidBody* rigid() const { return body ? btRigidBody::upcast(object.get()) : nullptr; }
    bool dynamic() const { return body && !kinematic; }
    bool active() const { return everMoved || body; }
};

}  // namespace detail

using detail::ColliderEntry;

namespace {

// Works for objects made by BuildObject, which stores the entry in the user pointer. A Bullet
// object without one, such as the probe in OverlapSphere, gives null, so callers check the result.
ColliderEntry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
}

// Destroyed colliders can stay registered until the next Step collects them, so queries and
// message delivery ask here instead of trusting that an entry exists.
bool Live(const Collider* c) {
    return c && !c->IsDestroyed() && !c->gameObject().IsDestroyed() && c->isActiveAndEnabled();
}

struct PairKey {
    InstanceId a, b;
    bool operator==(const PairKey&) const = default;
};
// The multiplication keeps pairs with the same XOR apart. Were the id hash the identity, a bare
// XOR would send both (1,2) and (4,7) to 3.
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        return std::hash<InstanceId>()(k.a) * 1000003u ^ std::hash<InstanceId>()(k.b);
    }
};
// Puts the smaller id first, so a pair has one key whichever side found it: ids 7 and 3 give {3,7}
// in either order.
PairKey KeyOf(const ColliderEntry* x, const ColliderEntry* y) {
    InstanceId a = x->collider->GetInstanceID(), b = y->collider->GetInstanceID();
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

// Shared by both pair maps. Trigger pairs use `fraction` and `overlapping`, solid contacts use
// `seen`. The two pointers are not owned, so DropPairs has to run before an entry is freed.
struct Pair {
    ColliderEntry* a;
    ColliderEntry* b;
    float fraction = 1;  // how far along its sweep the mover met the other
    bool overlapping = false;  // still touching at the end of the step
    std::uint64_t seen = 0;    // the last step that found the pair
};

// Trigger pairs: at least one trigger, not two colliders of one object, and
// not two colliders that never moved (static scenery does not report to itself).
bool TriggerPairWanted(const ColliderEntry* self, const ColliderEntry* other) {
    if (!other || other == self) return false;
    if (!self->trigger && !other->trigger) return false;
    if (&self->collider->gameObject() == &other->collider->gameObject()) return false;
    // Having moved once is enough, so a platform that has come to rest still pairs with a static
    // trigger.
    return self->active() || other->active();
}

}  // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Vec3 gravity{0, -9.81f, 0};

    std::vector<std::unique_ptr<ColliderEntry>> entries;
    std::unordered_map<PairKey, Pair, PairKeyHash> triggerPairs;
    std::unordered_map<PairKey, Pair, PairKeyHash> touching;
    bool placing = false;  // some entry is still being placed
    std::uint64_t stepCount = 0;
    std::size_t insertsSinceRebalance = 0;

    // Bullet's tree of boxes only rebalances a little per step, so objects
    // added in a row without steps (a level load: a column of blocks) grow it
    // into a chain and every insert walks all of it. Rebuilding it after a
    // number of inserts that grows with the square root of its size keeps a
    // load of n objects near n·sqrt(n) tree steps instead of n².
    void NoteInsert() {
        const std::size_t leaves =
            static_cast<std::size_t>(broadphase.m_sets[0].m_leaves + broadphase.m_sets[1].m_leaves);
        const auto every = std::max<std::size_t>(
            256, static_cast<std::size_t>(std::sqrt(16.0 * static_cast<double>(leaves))));
        if (++insertsSinceRebalance < every) return;
        insertsSinceRebalance = 0;
        // Split top-down nearly to the leaves: Bullet's bottom-up pass for
        // the last 128 leaves of each branch is cubic in them.
        for (btDbvt& set : broadphase.m_sets) set.optimizeTopDown(4);
    }

    Impl() {
        world.setGravity(B(gravity));
        // We update the boxes of the objects we move ourselves.
        world.setForceUpdateAllAabbs(false);
    }
    ~Impl() {
        for (auto& e : entries)
            if (e->object) world.removeCollisionObject(e->object.get());
    }

    // Needs `e.scale` to be up to date, so callers refresh it first. With position (5,0,0), no
    // rotation, center (0,1,0) and scale 2 the pose origin is (5,2,0). Controllers ignore their
    // transform's rotation and stay upright.
    btTransform PoseOf(const ColliderEntry& e) const {
        const Transform& t = e.collider->transform();
        Quat rot = e.controller ? Quat(1, 0, 0, 0) : t.rotation();
        Vec3 offset = rot * (e.collider->center * e.scale);
        return btTransform(B(rot), B(t.position() + offset));
    }

    void BuildShape(ColliderEntry& e);
    void BuildObject(ColliderEntry& e);
    void ApplyBodySettings(ColliderEntry& e, float dt);
    // Saves the velocities into the Rigidbody before the Bullet object goes, and BuildObject reads
    // them back for a new dynamic body. A rebuild in mid-flight, for example after a change of
    // scale, therefore does not stop the body. Call it while `e.body` is still set, or the
    // velocities are lost.
    void RemoveObject(ColliderEntry& e) {
        if (!e.object) return;
        if (auto* rb = e.rigid()) {
            e.body->velocity_ = G(rb->getLinearVelocity());
            e.body->angularVelocity_ = G(rb->getAngularVelocity());
        }
        world.removeCollisionObject(e.object.get());
        e.object.reset();
    }
    // Pairs dropped here vanish without a TriggerExit, since Step sends exits only for pairs still
    // in the map.
    void DropPairs(const ColliderEntry* e) {
        std::erase_if(triggerPairs, [&](const auto& kv) { return kv.second.a == e || kv.second.b == e; });
        std::erase_if(touching, [&](const auto& kv) { return kv.second.a == e || kv.second.b == e; });
    }
    void Sync(ColliderEntry& e, float dt);
};

// [SECTION] Shapes and objects

void PhysicsWorld::Impl::BuildShape(ColliderEntry& e) {
    // The raw values are stored, even broken ones, because Sync compares against them. Storing the
    // corrected size instead would make each Sync see a difference, rebuild the shape and log the
    // warning again.
    e.params = ParamsOf(*e.collider);
    e.builtScale = e.scale;
    Vec3 size = e.params.size;
    if (!Finite(size)) {
        Log::Warning("physics", "{0} on '{1}': its size is not a finite number; using 1",
                     e.collider->TypeName(), e.collider->gameObject().name);
        size = Vec3(1, 1, 1);
    }
    // A negative scale mirrors the object, but the shape needs positive sizes. The shapes here are
    // symmetric, so dropping the sign changes nothing else.
    Vec3 s = glm::abs(e.scale);
    switch (e.params.kind) {
        case Collider::Kind::Box: {
            // A full size of (2,1,1) with scale (1,-3,1) gives half extents (1, 1.5, 0.5). A flat
            // box with a zero side is raised to kMinExtent on that side.
            e.half = glm::max(glm::abs(size) * s * 0.5f, Vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(B(e.half));
            // Bullet's default margin is thicker than our thinnest blocks.
            float minHalf = std::min({e.half.x, e.half.y, e.half.z});
            // A half extent of 0.05 gets a margin of 0.01; one of 0.5 would get 0.1 and is capped
            // at 0.04.
            box->setMargin(std::min(0.04f, minHalf * 0.2f));
            e.shape = std::move(box);
            e.minExtent = minHalf;
            break;
        }
        case Collider::Kind::Sphere:
            // A sphere cannot be stretched, so the largest axis scale decides: radius 0.5 with
            // scale (1,2,3) becomes 1.5.
            e.radius = std::max(std::abs(size.x) * std::max({s.x, s.y, s.z}), kMinExtent);
            e.shape = std::make_unique<btSphereShape>(e.radius);
            e.minExtent = e.radius;
            break;
        case Collider::Kind::Capsule: {
            float d = size.z;
            // For capsules `size.z` holds the axis number. NaN and fractions fail all three
            // comparisons and end in the fallback. When the whole size was replaced by 1 above,
            // the axis becomes y without a second warning.
            e.axis = d == 0 || d == 1 || d == 2 ? static_cast<int>(d) : -1;
            if (e.axis < 0) {
                Log::Warning("physics", "CapsuleCollider on '{0}': direction {1} is not 0 (x), 1 (y) or 2 (z); using 1",
                             e.collider->gameObject().name, size.z);
                e.axis = 1;
            }
            // The radius grows with the larger scale of the two axes across the capsule, and the
            // height below with the scale along it.
            float across = e.axis == 0 ? std::max(s.y, s.z) : e.axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            e.radius = std::max(std::abs(size.x) * across, kMinExtent);
            float length = std::abs(size.y) * s[e.axis];
            // The height counts the round caps, while Bullet wants the distance between the cap
            // centres. Height 2 and radius 0.5 leave a half segment of 0.5, so `h` is 1. A height
            // below twice the radius leaves 0, which is a sphere.
            e.halfSegment = std::max(0.0f, length * 0.5f - e.radius);
            float h = e.halfSegment * 2;
            if (e.axis == 0) e.shape = std::make_unique<btCapsuleShapeX>(e.radius, h);
            else if (e.axis == 1) e.shape = std::make_unique<btCapsuleShape>(e.radius, h);
            else e.shape = std::make_unique<btCapsuleShapeZ>(e.radius, h);
            e.minExtent = e.radius;
            break;
        }
    }
}

void PhysicsWorld::Impl::BuildObject(ColliderEntry& e) {
    RemoveObject(e);
    e.trigger = e.collider->isTrigger && !e.controller;
    e.kinematic = e.body && e.body->isKinematic;
    e.mass = e.drag = e.angularDrag = e.dampingDt = -1;
    e.gravityMode = e.constraints = -1;
    if (e.body) {
        float mass = e.kinematic ? 0.0f : SafeMass(e.body->mass);
        btVector3 inertia(0, 0, 0);
        if (!e.kinematic) e.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
        info.m_startWorldTransform = e.pose;
        auto rb = std::make_unique<btRigidBody>(info);
        int flags = rb->getCollisionFlags();
        if (e.kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            rb->setActivationState(DISABLE_DEACTIVATION);
        } else {
            rb->setLinearVelocity(B(e.body->velocity_));
            rb->setAngularVelocity(B(e.body->angularVelocity_));
        }
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        rb->setCollisionFlags(flags);
        if (!e.body->useGravity) rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setUserPointer(&e);
        btRigidBody* raw = rb.get();
        e.object = std::move(rb);
        world.addRigidBody(raw);
        NoteInsert();
        e.everMoved = true;
    } else {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(e.shape.get());
        o->setWorldTransform(e.pose);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        // Asleep, as Bullet puts its own static bodies, so bodies resting on it
        // cost nothing once they sleep too.
        o->setActivationState(ISLAND_SLEEPING);
        o->setUserPointer(&e);
        btCollisionObject* raw = o.get();
        e.object = std::move(o);
        world.addCollisionObject(raw, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        NoteInsert();
    }
}

// Brings a dynamic body in line with its Rigidbody fields, writing just those that differ from
// what was last applied. Sync runs it before each step, and the force methods run it first too, so
// that a mass changed a moment ago already counts for the push.
void PhysicsWorld::Impl::ApplyBodySettings(ColliderEntry& e, float dt) {
    btRigidBody* rb = e.rigid();
    if (!rb || e.kinematic) return;
    Rigidbody& b = *e.body;
    float mass = SafeMass(b.mass);
    // Compares the corrected mass, so a NaN or negative field settles at 0.0001 and warns once per
    // built object, not on each call. A value such as 0.00005 is also raised to 0.0001, but
    // without a warning because it is above 0.
    if (mass != e.mass) {
        if (!(b.mass > 0))
            Log::Warning("physics", "Rigidbody on '{0}': mass {1} must be above 0; using {2}",
                         b.gameObject().name, b.mass, mass);
        btVector3 inertia(0, 0, 0);
        e.shape->calculateLocalInertia(mass, inertia);
        rb->setMassProps(mass, inertia);
        rb->updateInertiaTensor();
        e.mass = mass;
    }
    if (b.drag != e.drag || b.angularDrag != e.angularDrag || dt != e.dampingDt) {
        // Drag takes v * drag per second away: v / (1 + drag * dt) each step,
        // written as Bullet's per-second damping factor.
        auto damping = [dt](float d) {
            if (d <= 0 || dt <= 0) return 0.0f;
            // With d = 1 and dt = 0.02 a step should leave 1/1.02 = 0.980 of the velocity. Raised
            // to the power 50 that is about 0.372 per second, so the damping is 0.628. Bullet
            // multiplies by (1 - 0.628)^0.02 each step, which is 0.980 again.
            return std::clamp(1.0f - std::pow(1.0f / (1.0f + d * dt), 1.0f / dt), 0.0f, 1.0f);
        };
        rb->setDamping(damping(b.drag), damping(b.angularDrag));
        e.drag = b.drag;
        e.angularDrag = b.angularDrag;
        e.dampingDt = dt;
    }
    int gravityMode = b.useGravity ? 1 : 0;
    // The flag only decides whether the world hands its gravity to the body. The body keeps its
    // own copy of the vector, so flag and vector must change together.
    if (gravityMode != e.gravityMode) {
        if (b.useGravity) {
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(B(gravity));
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
        e.gravityMode = gravityMode;
    }
    int c = static_cast<int>(b.constraints);
    if (c != e.constraints) {
        // Bullet multiplies movement by these factors per axis, so 1 leaves an axis free and 0
        // freezes it. Freezing only the y position gives a linear factor of (1,0,1).
        auto free = [c](RigidbodyConstraints f) { return (c & static_cast<int>(f)) ? 0.0f : 1.0f; };
        rb->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                      free(RigidbodyConstraints::FreezePositionY),
                                      free(RigidbodyConstraints::FreezePositionZ)));
        rb->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                       free(RigidbodyConstraints::FreezeRotationY),
                                       free(RigidbodyConstraints::FreezeRotationZ)));
        e.constraints = c;
    }
}

// Pushes changed fields and moved transforms into the simulation. `prevPose`
// stays where the last step left the collider, so a sweep covers every move
// since then, however many syncs came in between.
void PhysicsWorld::Impl::Sync(ColliderEntry& e, float dt) {
    // Changes come from two sides: the transform, noticed through its version, and the collider's
    // or body's fields, noticed by comparison. The scale is refreshed first because both the
    // rebuild test and PoseOf use it.
    const Transform& t = e.collider->transform();
    bool versionChanged = t.Version() != e.version;
    if (versionChanged) e.scale = ScaleOf(t);
    bool rebuildShape = ParamsOf(*e.collider) != e.params || e.scale != e.builtScale;
    bool kinematicNow = e.body && e.body->isKinematic;
    bool triggerNow = e.collider->isTrigger && !e.controller;
    if (versionChanged) {
        e.pose = PoseOf(e);
        if (e.placing || e.dynamic()) {
            // Placed after creation, or a dynamic body teleported by code: not swept.
            e.prevPose = e.pose;
        } else {
            // Static and kinematic colliders land here. The flag stays up until the end of the
            // next Step, so a move picked up by SyncTransforms between steps is still tested for
            // triggers.
            e.moved = true;
            e.everMoved = true;
        }
        e.version = t.Version();
    }
    if (rebuildShape) {
        // A changed `center` also leads here without a new transform version, so the pose is
        // computed again. The object is rebuilt because it points to the shape that BuildShape has
        // just replaced.
        BuildShape(e);
        e.pose = PoseOf(e);
        if (e.placing) e.prevPose = e.pose;
        BuildObject(e);
    } else if (kinematicNow != e.kinematic || triggerNow != e.trigger) {
        BuildObject(e);
    } else if (versionChanged) {
        // The cheap path: shape and object stay, only the pose changes. A dynamic body is also
        // woken, as one teleported in its sleep would otherwise hang in the air.
        e.object->setWorldTransform(e.pose);
        if (auto* rb = e.rigid(); rb && !e.kinematic) {
            rb->setInterpolationWorldTransform(e.pose);
            rb->activate(true);
        }
        // Bullet was told not to refresh all boxes itself, so without this call the broadphase
        // would keep the old box and queries would miss the collider at its new place.
        world.updateSingleAabb(e.object.get());
    }
    ApplyBodySettings(e, dt);
    // Read after the settings and before the simulation, so it is the speed with which the body
    // enters the step.
    if (auto* rb = e.rigid()) e.preVelocity = G(rb->getLinearVelocity());
}

// [SECTION] Registration

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>()), scene_(scene) {
    impl_->gravity = detail::DefaultGravity();
    impl_->world.setGravity(B(impl_->gravity));
    hook_ = scene_.AddHook(Phase::Physics, [this] { Step(scene_.clock().fixedDeltaTime); });
    // Where new colliders were put before this frame is where they start, not
    // a move to sweep: Instantiate, then SetPosition, is a placement.
    frameHook_ = scene_.AddHook(Phase::Input, [this] {
        // The world-wide flag spares the walk over all entries in frames where nothing was added.
        if (!impl_->placing) return;
        impl_->placing = false;
        for (auto& e : impl_->entries) {
            if (!e->placing) continue;
            // The last Sync runs while the entry still counts as placing, so a pending move sets
            // `prevPose` along with `pose`. Clearing the flag first would turn that placement into
            // a sweep from the spawn point.
            impl_->Sync(*e, scene_.clock().fixedDeltaTime);
            e->placing = false;
        }
    });
}

// The hooks capture this world and go first. Colliders and bodies can outlive it, so their entry
// pointers are cleared; methods such as ClosestPoint and Velocity then take their path for objects
// without an entry.
PhysicsWorld::~PhysicsWorld() {
    scene_.RemoveHook(hook_);
    scene_.RemoveHook(frameHook_);
    for (auto& e : impl_->entries) {
        e->collider->entry_ = nullptr;
        if (e->body) e->body->entry_ = nullptr;
    }
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

// Kept in `impl_` as well, because ApplyBodySettings hands it to a body whose `useGravity` is
// switched on later.
void PhysicsWorld::SetGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(B(g));
}

std::size_t PhysicsWorld::ColliderCount() const { return impl_->entries.size(); }
std::size_t PhysicsWorld::TriggerPairCount() const { return impl_->triggerPairs.size(); }

// Adding a collider twice does nothing. Scale, version and pose are filled in before the build, in
// that order, because PoseOf needs the scale and BuildObject needs the pose.
void PhysicsWorld::Add(Collider& c) {
    if (c.entry_) return;
    auto owned = std::make_unique<ColliderEntry>();
    ColliderEntry& e = *owned;
    e.collider = &c;
    e.controller = IsController(c);
    e.index = impl_->entries.size();
    impl_->entries.push_back(std::move(owned));
    c.entry_ = &e;
    impl_->placing = true;
    const Transform& t = c.transform();
    e.scale = ScaleOf(t);
    e.version = t.Version();
    e.pose = e.prevPose = impl_->PoseOf(e);
    if (!e.controller) {
        auto* rb = c.gameObject().GetComponent<Rigidbody>();
        // A body has one carrier. The first non-controller collider added while the body is
        // enabled and free takes it; further colliders of the same object become static Bullet
        // objects.
        if (rb && !rb->entry_ && rb->isActiveAndEnabled() && !rb->IsDestroyed()) {
            e.body = rb;
            rb->entry_ = &e;
        }
    }
    impl_->BuildShape(e);
    impl_->BuildObject(e);
}

// The order matters: the object goes while `body` is still set so that its velocities are saved,
// and the pairs go before the entry they point to is freed.
void PhysicsWorld::Remove(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    Rigidbody* rb = e->body;
    impl_->RemoveObject(*e);
    impl_->DropPairs(e);
    c.entry_ = nullptr;
    // Must be cleared before the AttachBody call below, which returns at once for a body that
    // still has an entry.
    if (rb) rb->entry_ = nullptr;
    auto& list = impl_->entries;
    std::size_t i = e->index;
    // Fills the gap with the last entry instead of shifting the list. Removing slot 1 of 4 moves
    // the entry from slot 3 into slot 1 and sets its index to 1. The order of entries is therefore
    // not stable, and removing while looping over the list would skip some.
    if (i + 1 != list.size()) {
        std::swap(list[i], list.back());
        list[i]->index = i;
    }
    list.pop_back();
    // The body moves on to another collider of its object, if it has one.
    if (rb && rb->isActiveAndEnabled() && !rb->IsDestroyed()) AttachBody(*rb);
}

void PhysicsWorld::AttachBody(Rigidbody& rb) {
    if (rb.entry_) return;
    // Only the body's own object is asked, so attaching costs the same in a
    // world of twenty thousand colliders as in one of ten.
    ColliderEntry* best = nullptr;
    for (Collider* c : rb.gameObject().GetComponents<Collider>()) {
        ColliderEntry* e = c->entry_;
        if (!e || e->controller || e->body || c->IsDestroyed()) continue;
        if (!best || (best->collider->isTrigger && !c->isTrigger)) best = e;
    }
    if (!best) return;
    impl_->RemoveObject(*best);
    best->body = &rb;
    rb.entry_ = best;
    impl_->DropPairs(best);
    impl_->BuildObject(*best);
}

// The reverse of AttachBody: the collider stays in the world as a static object. RemoveObject runs
// before `body` is cleared, so the Rigidbody keeps its last velocities and can resume with them
// when attached again.
void PhysicsWorld::DetachBody(Rigidbody& rb) {
    ColliderEntry* e = rb.entry_;
    if (!e) return;
    impl_->RemoveObject(*e);
    rb.entry_ = nullptr;
    e->body = nullptr;
    impl_->DropPairs(e);
    impl_->BuildObject(*e);
}

// [SECTION] Step

void PhysicsWorld::SyncTransforms() {
    // Lets queries see transform changes before the next step. It simulates nothing and sends no
    // messages.
    float dt = scene_.clock().fixedDeltaTime;
    for (auto& e : impl_->entries) impl_->Sync(*e, dt);
}

namespace {

// Collects trigger partners of one collider from contact tests and sweeps.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    ColliderEntry* self;
    std::vector<ColliderEntry*>* out;
    OverlapCollector(ColliderEntry* s, std::vector<ColliderEntry*>* o) : self(s), out(o) {}
    // Runs before any shape test, so unwanted partners cost little. It also replaces Bullet's own
    // group filter.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return TriggerPairWanted(self, EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Only real penetration counts: Bullet also reports points that are still a small gap
        // apart, and a distance of exactly 0 is left out too.
        if (cp.getDistance() >= 0) return 0;
        // Bullet may pass the tested collider as either side, so the partner is whichever object
        // is not our own.
        const btCollisionObject* other =
            w0->getCollisionObject() == self->object.get() ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* e = EntryOf(other);
        // Several contact points of one partner tend to arrive in a row, so looking at the last
        // one is enough to skip most repeats. Any that remain are merged by `consider` in Step.
        if (e && (out->empty() || out->back() != e)) out->push_back(e);
        return 0;
    }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    ColliderEntry* self;
    std::vector<std::pair<ColliderEntry*, float>>* out;
    SweepCollector(ColliderEntry* s, std::vector<std::pair<ColliderEntry*, float>>* o) : self(s), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return TriggerPairWanted(self, EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        if (ColliderEntry* e = EntryOf(r.m_hitCollisionObject)) out->push_back({e, r.m_hitFraction});
        return m_closestHitFraction;  // keep 1: every hit, not just the nearest
    }
};

}  // namespace

void PhysicsWorld::Step(float dt) {
    Impl& w = *impl_;
    // 1. Colliders destroyed earlier in this frame leave now; their memory
    // stays until the end of the frame, when OnDisable finds nothing to do.
    std::vector<Collider*> dead;
    for (auto& e : w.entries)
        if (e->collider->IsDestroyed() || e->collider->gameObject().IsDestroyed()) dead.push_back(e->collider);
    for (Collider* c : dead) Remove(*c);

    // 2. Poses and settings in.
    for (auto& e : w.entries) w.Sync(*e, dt);

    // 3. Simulate, then dynamic poses out.
    if (dt > 0) w.world.stepSimulation(dt, 0, dt);
    for (auto& e : w.entries) {
        btRigidBody* rb = e->rigid();
        if (!rb || e->kinematic || !rb->isActive()) continue;
        const btTransform& p = rb->getWorldTransform();
        e->pose = p;
        e->moved = true;
        Quat rot = G(p.getRotation());
        Vec3 pos = G(p.getOrigin()) - rot * (e->collider->center * e->scale);
        Transform& t = e->collider->transform();
        t.SetPositionAndRotation(pos, rot);
        e->version = t.Version();
    }

    // 4. Trigger overlaps of everything that moved or is new.
    std::vector<Pair> current;
    std::unordered_map<PairKey, std::size_t, PairKeyHash> currentIndex;
    auto consider = [&](ColliderEntry* a, ColliderEntry* b, float fraction, bool overlapping) {
        PairKey k = KeyOf(a, b);
        auto [it, inserted] = currentIndex.try_emplace(k, current.size());
        if (inserted) {
            current.push_back({a, b, fraction, overlapping});
        } else {
            current[it->second].fraction = std::min(current[it->second].fraction, fraction);
            current[it->second].overlapping = current[it->second].overlapping || overlapping;
        }
    };
    // Solid movers (shards) only need the world's queries when their path
    // comes near a trigger; a scan of the triggers' boxes tells.
    std::vector<std::pair<btVector3, btVector3>> triggerBoxes;
    for (auto& e : w.entries) {
        if (!e->trigger) continue;
        btVector3 lo, hi;
        e->shape->getAabb(e->pose, lo, hi);
        triggerBoxes.emplace_back(lo, hi);
    }
    auto nearTrigger = [&](const ColliderEntry* e) {
        btVector3 lo, hi, lo2, hi2;
        e->shape->getAabb(e->pose, lo, hi);
        e->shape->getAabb(e->prevPose, lo2, hi2);
        lo.setMin(lo2);
        hi.setMax(hi2);
        for (auto& [tlo, thi] : triggerBoxes)
            if (TestAabbAgainstAabb2(lo, hi, tlo, thi)) return true;
        return false;
    };
    std::vector<ColliderEntry*> overlaps;
    std::vector<std::pair<ColliderEntry*, float>> swept;
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
        ColliderEntry* e = w.entries[i].get();
        if (!e->moved && !e->fresh) continue;
        if (!e->trigger && !nearTrigger(e)) continue;
        if (e->moved) {
            btVector3 d = e->pose.getOrigin() - e->prevPose.getOrigin();
            // A move shorter than the shape's smallest half extent leaves no gap
            // between the two poses for anything to hide in.
            if (d.length() > e->minExtent) {
                swept.clear();
                SweepCollector cb(e, &swept);
                w.world.convexSweepTest(e->shape.get(), e->prevPose, e->pose, cb);
                std::sort(swept.begin(), swept.end(), [](auto& x, auto& y) { return x.second < y.second; });
                for (auto& [other, f] : swept) consider(e, other, f, false);
            }
        }
        overlaps.clear();
        OverlapCollector cb(e, &overlaps);
        w.world.contactTest(e->object.get(), cb);
        for (ColliderEntry* other : overlaps) consider(e, other, 1.0f, true);
    }
    // Pairs of colliders that stayed put keep their state; one that was only
    // swept through (not touching at the end) ends now.
    for (auto& [k, p] : w.triggerPairs) {
        bool stillKnown = !(p.a->moved || p.a->fresh || p.b->moved || p.b->fresh);
        if (stillKnown && p.overlapping) consider(p.a, p.b, 1.0f, true);
    }
    struct Message {
        enum Kind { Enter, Stay, Exit, Collide } kind;
        Collider* a;
        Collider* b;
        float fraction;
        std::size_t collision = 0;
    };
    std::vector<Message> messages;
    for (const Pair& p : current) {
        bool known = w.triggerPairs.count(KeyOf(p.a, p.b)) > 0;
        messages.push_back({known ? Message::Stay : Message::Enter, p.a->collider, p.b->collider, p.fraction});
    }
    std::stable_sort(messages.begin(), messages.end(), [](const Message& x, const Message& y) {
        if (x.kind != y.kind) return x.kind < y.kind;
        return x.kind == Message::Enter && x.fraction < y.fraction;
    });
    for (auto& [k, p] : w.triggerPairs)
        if (!currentIndex.count(k)) messages.push_back({Message::Exit, p.a->collider, p.b->collider, 1});
    w.triggerPairs.clear();
    for (const Pair& p : current) w.triggerPairs.emplace(KeyOf(p.a, p.b), p);

    // 5. Solid contacts begin where the simulation has a new touching pair.
    // Known pairs only get their step stamp renewed; nothing is allocated for them.
    ++w.stepCount;
    std::vector<std::pair<Collision, Collision>> collisions;
    int manifolds = w.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        // Two sleeping sides cannot have changed: their pair keeps its state.
        if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
        ColliderEntry* a = EntryOf(m->getBody0());
        ColliderEntry* b = EntryOf(m->getBody1());
        if (!a || !b || a->trigger || b->trigger) continue;
        bool touchingNow = false;
        for (int k = 0; k < n && !touchingNow; ++k) touchingNow = m->getContactPoint(k).getDistance() <= kTouching;
        if (!touchingNow) continue;
        auto [it, inserted] = w.touching.try_emplace(KeyOf(a, b), Pair{a, b, 1, true});
        it->second.seen = w.stepCount;
        if (!inserted) continue;
        Collision ca, cb;
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kTouching) continue;
            Vec3 normal = G(pt.m_normalWorldOnB);  // on B, pointing towards A
            ca.contacts.push_back({G(pt.getPositionWorldOnA()), normal, pt.getDistance()});
            cb.contacts.push_back({G(pt.getPositionWorldOnB()), -normal, pt.getDistance()});
        }
        ca.collider = b->collider;
        ca.rigidbody = b->body;
        ca.relativeVelocity = a->preVelocity - b->preVelocity;
        cb.collider = a->collider;
        cb.rigidbody = a->body;
        cb.relativeVelocity = b->preVelocity - a->preVelocity;
        messages.push_back({Message::Collide, a->collider, b->collider, 1, collisions.size()});
        collisions.emplace_back(std::move(ca), std::move(cb));
    }
    std::erase_if(w.touching, [&](const auto& kv) {
        const Pair& p = kv.second;
        bool asleep = !p.a->object->isActive() && !p.b->object->isActive();
        return p.seen != w.stepCount && !asleep;
    });
    for (auto& e : w.entries) {
        e->fresh = false;
        e->moved = false;
        e->prevPose = e->pose;
    }

    // 6. Delivery, over snapshots of each object's components.
    std::vector<Component*> receivers;
    auto deliver = [&](Collider* self, Collider* other, auto&& send) {
        receivers.clear();
        for (auto& c : self->gameObject().components()) receivers.push_back(c.get());
        if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->gameObject() != &self->gameObject())
            for (auto& c : rb->gameObject().components()) receivers.push_back(c.get());
        for (Component* c : receivers) {
            if (!Live(self) || !Live(other)) return;
            if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
            send(*c);
        }
    };
    for (const Message& m : messages) {
        if (!Live(m.a) || !Live(m.b)) continue;
        switch (m.kind) {
            case Message::Enter:
                deliver(m.a, m.b, [&](Component& c) { Messages::TriggerEnter(c, *m.b); });
                deliver(m.b, m.a, [&](Component& c) { Messages::TriggerEnter(c, *m.a); });
                break;
            case Message::Stay:
                deliver(m.a, m.b, [&](Component& c) { Messages::TriggerStay(c, *m.b); });
                deliver(m.b, m.a, [&](Component& c) { Messages::TriggerStay(c, *m.a); });
                break;
            case Message::Exit:
                deliver(m.a, m.b, [&](Component& c) { Messages::TriggerExit(c, *m.b); });
                deliver(m.b, m.a, [&](Component& c) { Messages::TriggerExit(c, *m.a); });
                break;
            case Message::Collide: {
                // A pair, not a structured binding: lambdas may capture those
                // only from C++20 on, and the web build's compiler cannot yet.
                const std::pair<Collision, Collision>& pair = collisions[m.collision];
                deliver(m.a, m.b, [&](Component& c) { Messages::CollisionEnter(c, pair.first); });
                deliver(m.b, m.a, [&](Component& c) { Messages::CollisionEnter(c, pair.second); });
                break;
            }
        }
    }
}

// [SECTION] Queries

namespace {

// The shared filter of the public queries. Destroyed or disabled colliders are refused here
// because their Bullet objects may still be in the world. Layers outside 0 to 31 have no bit in
// the mask and match nothing; a mask of 5 has bits 0 and 2 and accepts those two layers.
bool QueryWants(const btCollisionObject* o, int layerMask, bool hitTriggers) {
    ColliderEntry* e = EntryOf(o);
    if (!e || !Live(e->collider)) return false;
    if (e->trigger && !hitTriggers) return false;
    int layer = e->collider->gameObject().layer;
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(layerMask) >> layer) & 1u;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    int mask;
    bool triggers;
    ClosestRay(const btVector3& f, const btVector3& t, int m, bool tr) : ClosestRayResultCallback(f, t), mask(m), triggers(tr) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryWants(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
};

struct AllRay : btCollisionWorld::AllHitsRayResultCallback {
    int mask;
    bool triggers;
    AllRay(const btVector3& f, const btVector3& t, int m, bool tr) : AllHitsRayResultCallback(f, t), mask(m), triggers(tr) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryWants(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
};

struct SweepHit {
    const btCollisionObject* object;
    float fraction;
    btVector3 point, normal;
};

struct SweepAll : btCollisionWorld::ConvexResultCallback {
    int mask;
    bool triggers;
    bool closestOnly;
    std::vector<SweepHit> hits;
    SweepAll(int m, bool tr, bool closest) : mask(m), triggers(tr), closestOnly(closest) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryWants(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
    // For the closest hit the fraction is lowered each time, so Bullet passes over anything
    // farther away and the list holds one hit. Otherwise the fraction stays at 1 and hits at any
    // distance keep coming.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // Bullet may give the normal in the space of the object that was hit. Turning it by that
        // object's rotation makes it a world normal.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (closestOnly) {
            hits.clear();
            m_closestHitFraction = r.m_hitFraction;
        }
        // Despite its name `m_hitPointLocal` is a world position for convex sweeps; Bullet's own
        // closest-hit callback uses it the same way.
        hits.push_back({r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, n});
        return m_closestHitFraction;
    }
};

RaycastHit MakeHit(const btCollisionObject* o, btVector3 point, btVector3 normal, float distance) {
    RaycastHit h;
    h.point = G(point);
    Vec3 n = G(normal);
    float len = glm::length(n);
    // A zero normal is passed on as it is, since dividing by its length would give NaN.
    h.normal = len > 0 ? n / len : n;
    h.distance = distance;
    ColliderEntry* e = EntryOf(o);
    h.collider = e ? e->collider : nullptr;
    return h;
}

// A usable direction and a finite length, or false for a query that can hit nothing.
bool Prepare(const Ray& ray, float maxDistance, Vec3& dir, float& length) {
    // The comparisons are written so that NaN fails them as well. A direction of (0,0,4) with an
    // infinite distance becomes (0,0,1) with a length of 1e5, because Bullet needs a finite end
    // point.
    float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !(maxDistance > 0) || std::isnan(maxDistance)) return false;
    dir = ray.direction / len;
    length = std::min(maxDistance, kFar);
    return true;
}

}  // namespace

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           bool hitTriggers) const {
    Vec3 dir;
    float len;
    if (!Prepare(ray, maxDistance, dir, len)) return false;
    btVector3 from = B(ray.origin), to = B(ray.origin + dir * len);
    ClosestRay cb(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    // Bullet reports how far along the ray the hit lies, from 0 to 1: a fraction of 0.25 on a ray
    // of length 20 is a distance of 5.
    hit = MakeHit(cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * len);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 bool hitTriggers) const {
    std::vector<RaycastHit> out;
    Vec3 dir;
    float len;
    if (!Prepare(ray, maxDistance, dir, len)) return out;
    btVector3 from = B(ray.origin), to = B(ray.origin + dir * len);
    AllRay cb(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i)
        out.push_back(MakeHit(cb.m_collisionObjects[i], cb.m_hitPointWorld[i], cb.m_hitNormalWorld[i],
                              cb.m_hitFractions[i] * len));
    // Bullet reports hits in the order of its own traversal, so callers get them nearest first
    // only through this sort.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    return out;
}

namespace {
std::vector<RaycastHit> Sweep(const btCollisionWorld& world, const Ray& ray, float radius, float maxDistance,
                              int layerMask, bool hitTriggers, bool closestOnly) {
    std::vector<RaycastHit> out;
    Vec3 dir;
    float len;
    // Refuses negative and NaN radii. A radius of 0 is allowed and becomes a sphere of kMinExtent,
    // which acts almost like a ray.
    if (!Prepare(ray, maxDistance, dir, len) || !(radius >= 0)) return out;
    btSphereShape sphere(std::max(radius, kMinExtent));
    btTransform from(btQuaternion::getIdentity(), B(ray.origin));
    btTransform to(btQuaternion::getIdentity(), B(ray.origin + dir * len));
    SweepAll cb(layerMask, hitTriggers, closestOnly);
    world.convexSweepTest(&sphere, from, to, cb);
    // The distance is how far the sphere's centre travels before it touches, which is less than
    // the distance to the contact point when moving straight at a surface.
    for (const SweepHit& h : cb.hits) out.push_back(MakeHit(h.object, h.point, h.normal, h.fraction * len));
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    return out;
}
}  // namespace

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                              bool hitTriggers) const {
    auto hits = Sweep(impl_->world, ray, radius, maxDistance, layerMask, hitTriggers, true);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Ray& ray, float radius, float maxDistance,
                                                    int layerMask, bool hitTriggers) const {
    return Sweep(impl_->world, ray, radius, maxDistance, layerMask, hitTriggers, false);
}

namespace {
struct OverlapQuery : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    int mask;
    bool triggers;
    std::vector<Collider*> found;
    OverlapQuery(const btCollisionObject* p, int m, bool t) : probe(p), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryWants(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bare touching counts here within a small tolerance, while the trigger collector asks for
        // real penetration.
        if (cp.getDistance() > 1e-4f) return 0;
        const btCollisionObject* o = w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* e = EntryOf(o);
        // A collider can report several contact points, and the caller wants it listed once. The
        // linear search suits the short lists a query returns.
        if (e && std::find(found.begin(), found.end(), e->collider) == found.end()) found.push_back(e->collider);
        return 0;
    }
};
}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 position, float radius, int layerMask,
                                                   bool hitTriggers) const {
    if (!(radius >= 0)) return {};
    btSphereShape sphere(std::max(radius, kMinExtent));
    // Lives on the stack and is never added to the world. contactTest needs only its shape and
    // pose.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), B(position)));
    OverlapQuery cb(&probe, layerMask, hitTriggers);
    impl_->world.contactTest(&probe, cb);
    return cb.found;
}

namespace {
struct SolidSweep : btCollisionWorld::ClosestConvexResultCallback {
    const ColliderEntry* self;
    const GameObject* owner;
    btVector3 motion;
    SolidSweep(const ColliderEntry* s, const GameObject* o, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(s), owner(o), motion(to - from) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        ColliderEntry* e = EntryOf(static_cast<const btCollisionObject*>(p->m_clientObject));
        // The mover's whole object is left out, so its other colliders cannot block it. Triggers
        // do not stop movement either.
        return e && e != self && !e->trigger && &e->collider->gameObject() != owner && Live(e->collider);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // For a motion straight down, a floor with normal (0,1,0) gives a dot product of -1 and
        // stops the sweep. Sliding along the same floor gives 0 and is ignored. The limit of -0.05
        // lets through motion within about 3 degrees of the surface.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we are leaving or gliding along do not stop us.
        if (n.dot(motion) >= -0.05f * n.length() * motion.length()) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};
}  // namespace

// Returns the share of `motion` that is free, 1 when nothing is in the way. `normal` is written
// only on a hit. The sweep starts at the given position rather than the collider's own, so a
// caller can try out several moves before it sets the transform.
float PhysicsWorld::SweepSolid(const Collider& self, Vec3 position, Vec3 motion, Vec3& normal) const {
    ColliderEntry* e = self.entry_;
    if (!e || glm::length(motion) < 1e-9f) return 1;
    Quat rot = e->controller ? Quat(1, 0, 0, 0) : self.transform().rotation();
    Vec3 start = position + rot * (self.center * e->scale);
    btTransform from(B(rot), B(start)), to(B(rot), B(start + motion));
    SolidSweep cb(e, &self.gameObject(), from.getOrigin(), to.getOrigin());
    impl_->world.convexSweepTest(e->shape.get(), from, to, cb);
    if (!cb.hasHit()) return 1;
    normal = glm::normalize(G(cb.m_hitNormalWorld));
    return cb.m_closestHitFraction;
}

// Uses the pose from the last sync. A transform changed since then shows up only after
// SyncTransforms or the next step.
Aabb PhysicsWorld::Bounds(const Collider& c) const {
    ColliderEntry* e = c.entry_;
    if (!e) return {};
    btVector3 lo, hi;
    e->shape->getAabb(e->pose, lo, hi);
    return {G(lo), G(hi)};
}

Vec3 PhysicsWorld::ClosestPoint(const Collider& c, Vec3 p) const {
    ColliderEntry* e = c.entry_;
    if (!e) return p;
    // Works in the shape's own space, where the sizes already include the scale and the pose adds
    // only rotation and position. A point inside the shape is its own closest point in all three
    // cases.
    btVector3 local = e->pose.invXform(B(p));
    Vec3 l = G(local), q;
    switch (e->params.kind) {
        case Collider::Kind::Box:
            q = glm::clamp(l, -e->half, e->half);
            break;
        case Collider::Kind::Sphere: {
            float d = glm::length(l);
            // With radius 1, a local point (3,0,0) is pulled back to (1,0,0). The test for inside
            // comes first, so a point at the centre never divides by zero.
            q = d <= e->radius ? l : l * (e->radius / d);
            break;
        }
        case Collider::Kind::Capsule: {
            Vec3 seg{0};
            // Finds the nearest point on the inner segment, then goes one radius from there. For
            // axis y, radius 0.5 and half segment 0.5, the local point (2,0.25,0) gives (0,0.25,0)
            // on the segment and (0.5,0.25,0) on the surface.
            seg[e->axis] = std::clamp(l[e->axis], -e->halfSegment, e->halfSegment);
            Vec3 d = l - seg;
            float len = glm::length(d);
            q = len <= e->radius ? l : seg + d * (e->radius / len);
            break;
        }
    }
    return G(e->pose * B(q));
}

// [SECTION] Bodies

Vec3 PhysicsWorld::Velocity(const Rigidbody& rb) const {
    // The simulated body has the true value while it exists. The stored field serves a Rigidbody
    // without a collider and is refreshed when the Bullet object is removed.
    ColliderEntry* e = rb.entry_;
    if (!e || !e->rigid()) return rb.velocity_;
    return G(e->rigid()->getLinearVelocity());
}

void PhysicsWorld::SetVelocity(Rigidbody& rb, Vec3 v) {
    // Stored first, so a body that has no Bullet object yet starts with this velocity once
    // BuildObject makes one.
    rb.velocity_ = v;
    ColliderEntry* e = rb.entry_;
    if (!e || !e->rigid() || e->kinematic) return;
    e->rigid()->setLinearVelocity(B(v));
    // Setting a velocity does not wake a body in Bullet, and a sleeping one would not move.
    e->rigid()->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(const Rigidbody& rb) const {
    ColliderEntry* e = rb.entry_;
    if (!e || !e->rigid()) return rb.angularVelocity_;
    return G(e->rigid()->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(Rigidbody& rb, Vec3 w) {
    rb.angularVelocity_ = w;
    ColliderEntry* e = rb.entry_;
    if (!e || !e->rigid() || e->kinematic) return;
    e->rigid()->setAngularVelocity(B(w));
    e->rigid()->activate(true);
}

Vec3 PhysicsWorld::CenterOfMass(const Rigidbody& rb) const {
    ColliderEntry* e = rb.entry_;
    if (!e) return rb.transform().position();
    // Bullet puts the centre of mass at the body's origin, which here is the centre of the
    // carrier's shape and not the transform's position.
    return G(e->pose.getOrigin());
}

bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    ColliderEntry* e = rb.entry_;
    return e && e->rigid() && !e->rigid()->isActive();
}

void PhysicsWorld::WakeUp(Rigidbody& rb) {
    if (ColliderEntry* e = rb.entry_; e && e->rigid()) e->rigid()->activate(true);
}

void PhysicsWorld::AddForce(Rigidbody& rb, Vec3 f, ForceMode mode) {
    ColliderEntry* e = rb.entry_;
    // Without a simulated body, impulses and velocity changes go into the stored velocity and take
    // effect once the body is built: an impulse of 10 on mass 2 adds 5. Force and Acceleration
    // need a step to act over and are dropped.
    if (!e || !e->rigid() || e->kinematic) {
        if (rb.isKinematic) return;
        float m = SafeMass(rb.mass);
        if (mode == ForceMode::Impulse) rb.velocity_ += f / m;
        if (mode == ForceMode::VelocityChange) rb.velocity_ += f;
        return;
    }
    impl_->ApplyBodySettings(*e, scene_.clock().fixedDeltaTime);
    btRigidBody* b = e->rigid();
    if (!b) return;
    float m = SafeMass(rb.mass);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(B(f)); break;
        // Multiplying by the mass cancels Bullet's division by it: an acceleration of 3 on mass 2
        // becomes a force of 6. VelocityChange does the same with an impulse.
        case ForceMode::Acceleration: b->applyCentralForce(B(f * m)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(B(f)); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(B(f * m)); break;
    }
    b->activate(true);
}

void PhysicsWorld::AddTorque(Rigidbody& rb, Vec3 t, ForceMode mode) {
    ColliderEntry* e = rb.entry_;
    if (!e || !e->rigid() || e->kinematic) {
        // The inertia comes from a shape, which is absent here, so only the mode that ignores
        // inertia can be stored.
        if (!rb.isKinematic && mode == ForceMode::VelocityChange) rb.angularVelocity_ += t;
        return;
    }
    impl_->ApplyBodySettings(*e, scene_.clock().fixedDeltaTime);
    btRigidBody* b = e->rigid();
    if (!b) return;
    // Acceleration and velocity change ignore the inertia: turn them into a
    // torque or impulse through it.
    btVector3 bt = B(t);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Holds the inverse inertia, so inverting it once more gives the inertia itself. When an
        // axis has no inverse inertia the determinant is 0, no inverse exists, and the torque is
        // passed on unscaled.
        btMatrix3x3 inertiaWorld = b->getInvInertiaTensorWorld();
        if (inertiaWorld.determinant() != 0) bt = inertiaWorld.inverse() * bt;
    }
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: b->applyTorque(bt); break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: b->applyTorqueImpulse(bt); break;
    }
    b->activate(true);
}

void PhysicsWorld::AddForceAtPosition(Rigidbody& rb, Vec3 f, Vec3 position, ForceMode mode) {
    ColliderEntry* e = rb.entry_;
    btRigidBody* b = e ? e->rigid() : nullptr;
    // Without a simulated body there is nothing to turn, so the position is dropped and only the
    // push remains.
    if (!b || e->kinematic) return AddForce(rb, f, mode);
    impl_->ApplyBodySettings(*e, scene_.clock().fixedDeltaTime);
    // Bullet expects the point relative to the centre of mass, in world axes. The farther it lies
    // from the line of the force, the more spin the push adds; a point on that line adds none.
    btVector3 rel = B(position) - b->getCenterOfMassPosition();
    float m = SafeMass(rb.mass);
    switch (mode) {
        case ForceMode::Force: b->applyForce(B(f), rel); break;
        case ForceMode::Acceleration: b->applyForce(B(f * m), rel); break;
        case ForceMode::Impulse: b->applyImpulse(B(f), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(B(f * m), rel); break;
    }
    b->activate(true);
}

}  // namespace engine
