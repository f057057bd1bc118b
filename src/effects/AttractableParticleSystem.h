// AttractableParticleSystem: a burst of particles whose size is chosen per
// call, and an attractor object that is switched off during the burst and on
// again after a delay, so whatever pull it carries (a force field on its
// object) draws the particles to a target only once they have spread out.
// Driven from the scene, not by game code.
//
// The delayed switch-on is one timer of this component: each burst restarts
// it, so the attractor pulls only once the latest burst has spread out, and
// the component's end ends it (leaving no attractor off). Every particle collision of the
// system raises OnCollidedWithParticle; the engine delivers collisions
// through OnParticleCollision.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

class AttractableParticleSystem : public engine::Component {
    ENGINE_COMPONENT(AttractableParticleSystem)

public:
    // Pulls the particles once active.
    engine::Ref<engine::Transform> attractor;
    // Where the attractor goes before each burst, when set.
    engine::Ref<engine::Transform> target;
    // Burst size range (x minimum, y maximum) used when a call gives none.
    engine::Vec2 particlesCount{20, 30};
    // The system of the same object unless the data name another.
    engine::Ref<engine::ParticleSystem> ps;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("attractor", attractor);
        v("target", target);
        v("particlesCount", particlesCount);
        v("ps", ps);
    }

    // Moves the attractor to the target, if both are set.
    void SetAttractorPosition();
    void SetAttractorPosition(engine::Vec3 worldPosition);

    // The burst: the attractor follows the target (if set) and switches off,
    // the first burst of the system gets a count drawn from `count` (both ends
    // included; (0, 0) means the component's `particlesCount`), the system
    // plays, and `attractionDelay` seconds later the attractor switches on.
    void PlayMultiple(float attractionDelay, engine::Vec2 count = {0, 0});
    // The same after moving the component to `worldPosition`.
    void PlayMultiple(engine::Vec3 worldPosition, float attractionDelay,
                      engine::Vec2 count = {0, 0});
    // The same after moving the attractor to `attractorWorldPosition` (a set
    // target still wins).
    void PlayMultiple(engine::Vec3 worldPosition, engine::Vec3 attractorWorldPosition,
                      float attractionDelay, engine::Vec2 count = {0, 0});

    engine::Sink<>& OnCollidedWithParticle() { return onCollidedWithParticle_; }
    // Called by the engine for each particle of the system that hits `other`.
    void OnParticleCollision(engine::GameObject& other);

    // The count the last burst was given.
    int LastBurstCount() const { return lastBurstCount_; }
    // What is wrong with the component as authored ("ps: ..."); empty when it
    // is fit. For the program's data check, which refuses such a scene.
    std::vector<std::string> Validate() const;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    engine::Routine ActivateAfter(engine::Ref<engine::GameObject> object, float seconds);

    engine::Event<> onCollidedWithParticle_;
    int lastBurstCount_ = 0;
    // Attractors switched off by a burst whose delay has not passed yet.
    std::vector<engine::Ref<engine::GameObject>> waiting_;
    engine::RoutineHandle attractorTimer_;
};
