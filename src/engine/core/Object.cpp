/*
 * Numbers objects from 1 and clears the shared liveness pointer on destruction, which turns every
 * Ref null.
 */
#include "engine/core/Object.h"

namespace engine {

static InstanceId NextId() {
    static InstanceId next = 0;
    return ++next;
}

Object::Object() : id_(NextId()), liveness_(std::make_shared<detail::Liveness>()) {
    liveness_->object = this;
}

Object::Object(const Object&) : Object() {}

Object::~Object() { liveness_->object = nullptr; }

}  // namespace engine
