// Object: the base of everything the scene owns (game objects, transforms,
// components), with a stable instance id and a liveness record shared with
// every Ref to it.
//
// Lifetime: Scene::Destroy marks an object; it is removed at the end of the
// frame. Until then it still works and `IsDestroyed()` is true; afterwards the
// memory is gone and every Ref to it reads as null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

using InstanceId = std::int64_t;

class Object;

namespace detail {
// Shared between an object and its Refs; `object` is cleared when the object is
// freed, so a Ref never dangles.
struct Liveness {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
public:
    Object();
    // A copy is a new object: it gets its own id and liveness record.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    InstanceId GetInstanceID() const { return id_; }
    // True once Destroy has been asked for, while the object still exists until
    // the end of the frame.
    bool IsDestroyed() const { return destroyed_; }

    const std::shared_ptr<detail::Liveness>& Liveness() const { return liveness_; }

private:
    friend class Scene;
    InstanceId id_;
    bool destroyed_ = false;
    bool freeing_ = false;  // in the subtree the scene is freeing now
    std::shared_ptr<detail::Liveness> liveness_;
};

}  // namespace engine
