#include "engine/core/Object.h"

#include <atomic>

namespace engine {

// Atomic: the start-up loads data on a worker thread.
static InstanceId NextId() {
    static std::atomic<InstanceId> next{0};
    return ++next;
}

Object::Object() : id_(NextId()), liveness_(std::make_shared<detail::Liveness>()) {
    liveness_->object = this;
}

Object::Object(const Object&) : Object() {}

Object::~Object() { liveness_->object = nullptr; }

}  // namespace engine
