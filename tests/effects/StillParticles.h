// A particle system that leaves one still particle per play where it stood,
// so a test can see where and how often an effect was played.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

namespace testsupport {

inline engine::ParticleSystem& AddStillParticleSystem(engine::GameObject& go) {
    auto& ps = go.AddComponent<engine::ParticleSystem>();
    ps.playOnAwake = false;
    ps.looping = false;
    ps.duration = 1000;
    ps.rateOverTime = 0;
    ps.startSpeed = 0;
    ps.startLifetime = 1000;
    ps.shape.type = engine::ParticleShapeType::Sphere;
    ps.shape.radius = 0;
    ps.simulationSpace = engine::ParticleSimulationSpace::World;
    ps.bursts = {{0, 1, 1, 0}};
    return ps;
}

}  // namespace testsupport
