/*
 * Passes transform, scene and routine calls on through the owning object, so these need an owner;
 * SetEnabled and isActiveAndEnabled also work without one.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

void Component::SetEnabled(bool on) {
    // The scene makes the switch for an attached component; an unattached one only stores the
    // flag.
    if (owner_) owner_->scene().SetComponentEnabled(*this, on);
    else enabled_ = on;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) { return scene().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle handle) { scene().StopRoutine(handle); }
void Component::StopAllRoutines() { scene().StopRoutines(*this); }

}  // namespace engine
