#include "effects/AttractableParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// A whole, non-negative particle count from an authored or passed value.
int ToCount(float value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    constexpr float kMax = 1e6f;  // far beyond any burst a phone should draw
    return static_cast<int>(std::lround(std::min(value, kMax)));
}

}  // namespace

void AttractableParticleSystem::Awake() {
    waiting_.clear();  // a copy inherits no pending switch-ons
    if (!ps) ps = GetComponent<engine::ParticleSystem>();
    if (!ps)
        engine::Log::Warning(
            "effects",
            "AttractableParticleSystem on '{0}' has no particle system; bursts show nothing",
            gameObject().name);
    SetAttractorPosition();
}

void AttractableParticleSystem::SetAttractorPosition() {
    if (target && attractor) attractor->SetPosition(target->position());
}

void AttractableParticleSystem::SetAttractorPosition(Vec3 worldPosition) {
    if (attractor) attractor->SetPosition(worldPosition);
}

void AttractableParticleSystem::PlayMultiple(float attractionDelay, Vec2 count) {
    // The latest burst's delay is the one that counts. An attractor set for
    // the earlier one that is not this burst's is not left off.
    if (attractorTimer_) StopRoutine(attractorTimer_);
    attractorTimer_ = {};
    for (auto& object : std::exchange(waiting_, {}))
        if (object.IsAlive() && (!attractor || &object->transform() != attractor.Get()))
            object->SetActive(true);
    SetAttractorPosition();
    engine::Ref<engine::GameObject> attractorObject;
    if (attractor && transform().IsChildOf(*attractor)) {
        // Switching it off would switch this component off too, and nothing
        // would switch it on again.
        engine::Log::Warning(
            "effects",
            "AttractableParticleSystem on '{0}': the attractor holds the system; it stays on",
            gameObject().name);
    } else if (attractor) {
        attractorObject = &attractor->gameObject();
        attractorObject->SetActive(false);
    }

    Vec2 range = (count == Vec2(0, 0)) ? particlesCount : count;
    int lo = ToCount(std::min(range.x, range.y));
    int hi = ToCount(std::max(range.x, range.y));
    lastBurstCount_ = engine::Random::Range(lo, hi + 1);

    if (auto* system = ps.Get()) {
        // A system authored without bursts gets one at the start of its cycle,
        // so the chosen count is still what comes out.
        if (system->bursts.empty()) system->bursts.push_back(engine::ParticleBurst{0, 0, 1, 0.01f});
        system->bursts.front().count = lastBurstCount_;
        system->Play();
    }

    if (!attractorObject) return;
    if (!(attractionDelay > 0) || !std::isfinite(attractionDelay)) {
        attractorObject->SetActive(true);
        return;
    }
    // Without a running routine (this component is off) nothing would ever
    // switch the attractor on again.
    attractorTimer_ = StartRoutine(ActivateAfter(attractorObject, attractionDelay));
    if (attractorTimer_)
        waiting_.push_back(attractorObject);
    else
        attractorObject->SetActive(true);
}

void AttractableParticleSystem::OnDisable() {
    attractorTimer_ = {};
    // The scene ends this component's routines now; the attractors they were
    // to switch on would otherwise stay off for good.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& object : waiting)
        if (object.IsAlive()) object->SetActive(true);
}

void AttractableParticleSystem::PlayMultiple(Vec3 worldPosition, float attractionDelay,
                                             Vec2 count) {
    transform().SetPosition(worldPosition);
    PlayMultiple(attractionDelay, count);
}

void AttractableParticleSystem::PlayMultiple(Vec3 worldPosition, Vec3 attractorWorldPosition,
                                             float attractionDelay, Vec2 count) {
    SetAttractorPosition(attractorWorldPosition);
    PlayMultiple(worldPosition, attractionDelay, count);
}

void AttractableParticleSystem::OnParticleCollision(engine::GameObject&) {
    onCollidedWithParticle_.Raise();
}

engine::Routine AttractableParticleSystem::ActivateAfter(engine::Ref<engine::GameObject> object,
                                                         float seconds) {
    co_await engine::WaitSeconds{seconds};
    attractorTimer_ = {};
    auto it = std::find(waiting_.begin(), waiting_.end(), object);
    if (it != waiting_.end()) waiting_.erase(it);
    if (object.IsAlive()) object->SetActive(true);
}

std::vector<std::string> AttractableParticleSystem::Validate() const {
    std::vector<std::string> problems;
    const std::string& name = gameObject().name;
    const engine::ParticleSystem* system = ps.Get() ? ps.Get() : GetComponent<engine::ParticleSystem>();
    if (!system)
        problems.push_back(engine::Format("{0}: ps: missing; the bursts have no particle system", name));
    else if (system->bursts.empty())
        problems.push_back(engine::Format("{0}: ps: no emission burst; each call sets the first burst's count", name));
    return problems;
}
