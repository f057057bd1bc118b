/*
 * Simulates particle systems on the CPU and turns their living particles into billboard draws. A
 * per-scene service steps each registered system once a frame: Simulate ages and moves the
 * particles already out, then walks the step cycle by cycle, emitting through EmitBursts and
 * EmitAt. Systems register in OnEnable and leave in OnDisable or OnDestroy. The mutable state sits
 * in `run_`, whose last pose links one step to the next, so that emission can be spread along the
 * path moved. Submit reads that state and leaves it unchanged.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
// A step longer than this many cycles skips the surplus: those particles
// would mostly be dead already, and it bounds the work after a long hitch.
constexpr int kMaxCyclesPerStep = 64;

// Steps every enabled system of a scene once per frame, in the Animation
// phase (see ParticleSystem.h for why there).
class ParticleSimulation {
public:
    // The hook captures `this`, so the object must stay at one address and unhook itself on
    // destruction; copying is deleted for the same reason.
    explicit ParticleSimulation(Scene& scene) : scene_(scene) {
        hook_ = scene.AddHook(Phase::Animation, [this] { Step(); });
    }
    ~ParticleSimulation() { scene_.RemoveHook(hook_); }
    ParticleSimulation(const ParticleSimulation&) = delete;
    ParticleSimulation& operator=(const ParticleSimulation&) = delete;

    // Removing first keeps a system listed once; a second entry would step it twice per frame.
    void Add(ParticleSystem& system) {
        Remove(system);
        systems_.push_back(&system);
    }
    // Does nothing for a system that is not listed, so OnDisable followed by OnDestroy is
    // harmless. It must not run from inside Simulate, because Step is then walking this vector.
    void Remove(ParticleSystem& system) { std::erase(systems_, &system); }

private:
    void Step() {
        const Clock& clock = scene_.clock();
        for (ParticleSystem* system : systems_)
            system->Simulate(system->useUnscaledTime ? clock.unscaledDeltaTime : clock.deltaTime);
    }

    Scene& scene_;
    Scene::HookId hook_ = 0;
    std::vector<ParticleSystem*> systems_;
};

// SplitMix64: the state advances by an odd constant, so it visits all 2^64 values before
// repeating, and a state of 0 works like any other.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool Finite(float v) {
    return std::isfinite(v);
}

}  // namespace

// [SECTION] Values over life

float MinMaxCurve::Evaluate(float u) const {
    // In Constant mode `u` is ignored, but EmitAt still draws it, so switching modes does not
    // shift the random values that later fields receive.
    return mode == Mode::TwoConstants ? constantMin + (constantMax - constantMin) * u : constant;
}

Color MinMaxGradient::Evaluate(float u) const {
    return mode == Mode::TwoColors ? Color::Lerp(colorMin, colorMax, u) : color;
}

namespace {
// The keys around t in an unsorted list; either may be null past the ends.
template <class Key>
void Bracket(const std::vector<Key>& keys, float t, const Key*& lo, const Key*& hi) {
    // One pass finds the latest key at or before t and the earliest at or after it. A key exactly
    // at t becomes both. The strict comparisons let the first listed of several keys with equal
    // times win. A NaN t matches nothing and leaves both null.
    lo = hi = nullptr;
    for (const Key& k : keys) {
        if (k.time <= t && (!lo || k.time > lo->time)) lo = &k;
        if (k.time >= t && (!hi || k.time < hi->time)) hi = &k;
    }
}
}  // namespace

float ParticleCurve::Evaluate(float t) const {
    // 1 is neutral here, as Submit multiplies the start size by this value.
    if (keys.empty()) return 1;
    const Key *lo, *hi;
    Bracket(keys, t, lo, hi);
    if (!lo || !hi) return (lo ? lo : hi ? hi : &keys.front())->value;  // past an end, or t is NaN
    // Both pointers name the same key when t falls exactly on it; returning here avoids dividing 0
    // by 0.
    if (hi->time <= lo->time) return lo->value;
    // Keys (0, 1) and (1, 0) at t = 0.25 give 1 + (0 - 1) * 0.25 = 0.75.
    return math::LerpUnclamped(lo->value, hi->value, (t - lo->time) / (hi->time - lo->time));
}

Color ParticleGradient::Evaluate(float t) const {
    if (keys.empty()) return {1, 1, 1, 1};
    const Key *lo, *hi;
    Bracket(keys, t, lo, hi);
    if (!lo || !hi) return (lo ? lo : hi ? hi : &keys.front())->color;
    if (hi->time <= lo->time) return lo->color;
    // Inline rather than Color::Lerp: this runs per particle per frame.
    const float u = (t - lo->time) / (hi->time - lo->time);
    const Color &a = lo->color, &b = hi->color;
    return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u,
            a.a + (b.a - a.a) * u};
}

// [SECTION] Lifecycle

struct ParticleSystem::Emitter {
    // EmitAt blends between the two poses by how far into the step a particle is born. With delta
    // 0 it uses the `to` pose and gives no catch-up time.
    Vec3 fromPosition{0}, toPosition{0};
    Quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
    float delta = 0;  // length of the step; 0 for an emission outside a step
};

void ParticleSystem::Awake() {
    Seed();
    Validate();
}

void ParticleSystem::OnEnable() {
    scene().Service<ParticleSimulation>().Add(*this);
    // Without this, the first step after re-enabling would spread its emission along the path from
    // wherever the system was when last stepped.
    run_.lastPosition = transform().position();
    run_.lastRotation = transform().rotation();
    if (playOnAwake) PlaySelf();
}

// Only the stepping ends: living particles and the playing flags stay in `run_` and carry on from
// there if the system is enabled again.
void ParticleSystem::OnDisable() {
    if (auto* sim = scene().FindService<ParticleSimulation>()) sim->Remove(*this);
}

void ParticleSystem::OnDestroy() {
    if (auto* sim = scene().FindService<ParticleSimulation>()) sim->Remove(*this);
}

void ParticleSystem::Seed() {
    // The cast through 32 unsigned bits stops a negative seed from being sign-extended: -1 becomes
    // 4294967295. The multiplier spreads neighbouring instance ids far apart.
    run_.rng = randomSeed != 0
                   ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(randomSeed))
                   : static_cast<std::uint64_t>(GetInstanceID()) * 0x2545F4914F6CDD1Dull;
    run_.seeded = true;
}

float ParticleSystem::NextValue() {
    // Covers a draw made before Awake, since a copied Runtime starts unseeded.
    if (!run_.seeded) Seed();
    // Keeps the top 24 bits and divides by 2^24. A float holds 24 significant bits, so the result
    // is exact and the largest, 16777215 / 16777216, cannot round up to 1.
    return static_cast<float>(SplitMix(run_.rng) >> 40) / 16777216.0f;
}

// Authored values that make no sense are named and replaced, so one bad
// effect file cannot stall the frame or emit without end.
void ParticleSystem::Validate() {
    const std::string& who = gameObject().name;
    // The finite test is needed as well, because NaN <= 0 is false.
    if (!Finite(duration) || duration <= 0) {
        Log::Warning("particles", "ParticleSystem '{0}': duration {1} is not above 0; using 1", who,
                     duration);
        duration = 1;
    }
    if (maxParticles < 0) {
        Log::Warning("particles", "ParticleSystem '{0}': maxParticles {1} is negative; using 0",
                     who, maxParticles);
        maxParticles = 0;
    }
    if (!Finite(rateOverTime) || rateOverTime < 0) {
        Log::Warning("particles", "ParticleSystem '{0}': rateOverTime {1} is negative; using 0",
                     who, rateOverTime);
        rateOverTime = 0;
    }
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        ParticleBurst& b = bursts[i];
        if (b.count < 0) {
            Log::Warning("particles",
                         "ParticleSystem '{0}': bursts[{1}].count {2} is negative; using 0", who, i,
                         b.count);
            b.count = 0;
        }
        if (b.cycles < 1) {
            Log::Warning("particles",
                         "ParticleSystem '{0}': bursts[{1}].cycles {2} is below 1; using 1", who, i,
                         b.cycles);
            b.cycles = 1;
        }
        if (!Finite(b.interval) || b.interval < 0) {
            Log::Warning("particles",
                         "ParticleSystem '{0}': bursts[{1}].interval {2} is negative; using 0", who,
                         i, b.interval);
            b.interval = 0;
        }
    }
}

// [SECTION] Control

std::vector<ParticleSystem*> ParticleSystem::SelfAndChildren() const {
    return gameObject().GetComponentsInChildren<ParticleSystem>();
}

std::vector<std::pair<std::string, std::string>> ParticleSystem::DataProblems() const {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string most = std::to_string(kMaxParticlesCap);
    if (maxParticles < 0 || maxParticles > kMaxParticlesCap)
        out.emplace_back("maxParticles", "expected from 0 to " + most + " particles, got " +
                                             std::to_string(maxParticles));
    // Written as a negated range so that NaN, which fails both comparisons, is reported too.
    if (!(rateOverTime >= 0 && rateOverTime <= kMaxRate))
        out.emplace_back("rateOverTime", "expected from 0 to 100000 particles a second, got " +
                                             Format("{0}", rateOverTime));
    for (std::size_t i = 0; i < bursts.size(); ++i)
        if (bursts[i].count < 0 || bursts[i].count > kMaxParticlesCap)
            out.emplace_back("bursts/" + std::to_string(i) + "/count",
                             "expected from 0 to " + most + " particles, got " +
                                 std::to_string(bursts[i].count));
    return out;
}

void ParticleSystem::Play() {
    for (ParticleSystem* s : SelfAndChildren()) s->PlaySelf();
}

// Unlike PlaySelf, StopSelf does not ask whether the system is enabled, so a disabled one found
// here is stopped as well.
void ParticleSystem::Stop(ParticleStopBehavior behavior) {
    for (ParticleSystem* s : SelfAndChildren()) s->StopSelf(behavior);
}

void ParticleSystem::Clear() {
    for (ParticleSystem* s : SelfAndChildren()) s->run_.particles.clear();
}

bool ParticleSystem::IsAlive() const {
    for (ParticleSystem* s : SelfAndChildren())
        if (s->run_.playing || !s->run_.particles.empty()) return true;
    return false;
}

// Restarts the cycle but neither clears living particles nor reseeds, so a second play continues
// the random sequence instead of repeating the first.
void ParticleSystem::PlaySelf() {
    if (!isActiveAndEnabled()) return;
    run_.playing = true;
    run_.emitting = true;
    run_.time = 0;
    run_.rateCarry = 0;
    // A replay elsewhere must not draw a trail from the old spot.
    run_.lastPosition = transform().position();
    run_.lastRotation = transform().rotation();
    Emitter here{run_.lastPosition, run_.lastPosition, run_.lastRotation, run_.lastRotation, 0};
    // The range [0, 0] with its start included fires just the bursts due at 0. Simulate's ranges
    // exclude their start, so the next step does not fire them again.
    EmitBursts(here, 0, 0, true, 0);
}

// Simulate keeps ageing what is left, so after a plain stop isPlaying is false at once while
// IsAlive stays true until the last particle dies.
void ParticleSystem::StopSelf(ParticleStopBehavior behavior) {
    run_.playing = false;
    run_.emitting = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) run_.particles.clear();
}

void ParticleSystem::Emit(int count) {
    if (!isActiveAndEnabled() || count <= 0) return;
    Vec3 p = transform().position();
    Quat r = transform().rotation();
    EmitAt(Emitter{p, p, r, r, 0}, 0, count);
}

// [SECTION] Simulation

Vec3 ParticleSystem::Gravity(const Quat& rotation) const {
    // Local particles are rotated by the system when drawn, so world-down is first turned into the
    // system's frame; otherwise a tilted system's particles would fall sideways.
    Vec3 g{0, -kGravity * gravityModifier, 0};
    return simulationSpace == ParticleSimulationSpace::Local ? glm::inverse(rotation) * g : g;
}

void ParticleSystem::EmitBursts(const Emitter& emitter, float from, float to, bool includeFrom,
                                float offset) {
    for (const ParticleBurst& b : bursts) {
        // These limits repeat Validate's because game code can change the public settings after
        // Awake.
        const float start = std::max(0.0f, b.time);
        const int cycles = std::max(1, b.cycles);
        const float interval = std::max(0.0f, b.interval);
        for (int k = 0; k < cycles; ++k) {
            // Time 1, 3 cycles and interval 0.5 give 1, 1.5 and 2; a range of (1, 1.75] fires only
            // the one at 1.5, at offset + 0.5. With interval 0 all repeats fire together.
            const float at = start + interval * static_cast<float>(k);
            // Times never fall as k grows, so no later repeat can be due either.
            if (at > to) break;
            if (at > from || (includeFrom && at == from))
                EmitAt(emitter, offset + (at - from), b.count);
        }
    }
}

void ParticleSystem::EmitAt(const Emitter& emitter, float offset, int count) {
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    // With a step of 0.02 s and an offset of 0.005, a particle is born a quarter of the way along
    // the path and has 0.015 s to catch up.
    const float age = std::max(0.0f, emitter.delta - offset);
    const float f = emitter.delta > 0 ? math::Clamp01(offset / emitter.delta) : 1.0f;
    const Vec3 emitterPos = glm::mix(emitter.fromPosition, emitter.toPosition, f);
    const Quat emitterRot = glm::slerp(emitter.fromRotation, emitter.toRotation, f);
    const Quat shapeRot = math::Euler(shape.rotation);
    const Vec3 gravity = Gravity(emitter.toRotation);
    const float cosAngle = std::cos(std::clamp(shape.angle, 0.0f, 90.0f) * math::kDeg2Rad);
    const float angle = std::clamp(shape.angle, 0.0f, 90.0f) * math::kDeg2Rad;
    const float radius = std::max(0.0f, shape.radius);

    for (int i = 0; i < count; ++i) {
        // Particles refused at the cap are lost, not postponed: Simulate deducts them from the
        // rate carry all the same.
        if (static_cast<int>(run_.particles.size()) >= maxParticles) return;
        Particle p;
        // The order of the draws from here on decides what a given seed looks like; reordering
        // them changes every seeded effect.
        p.lifetime = startLifetime.Evaluate(NextValue());

        Vec3 pos{0}, dir{0, 0, 1};
        switch (shape.type) {
            case ParticleShapeType::Sphere:
            case ParticleShapeType::Hemisphere: {
                // Uniform z with a uniform angle around the axis covers the sphere's surface
                // evenly, without bunching at the poles.
                const float z = 2 * NextValue() - 1;
                const float phi = 2 * math::kPi * NextValue();
                const float s = std::sqrt(std::max(0.0f, 1 - z * z));
                dir = {s * std::cos(phi), s * std::sin(phi), z};
                if (shape.type == ParticleShapeType::Hemisphere) dir.z = std::abs(dir.z);
                // The cube root fills the volume evenly: a draw of 0.125 gives half the radius,
                // and that inner ball holds an eighth of the volume.
                pos = dir * (radius * std::cbrt(NextValue()));
                break;
            }
            case ParticleShapeType::Cone: {
                // The square root fills the disc evenly by area: a draw of 0.25 gives half the
                // radius.
                const float r = radius * std::sqrt(NextValue());
                const float phi = 2 * math::kPi * NextValue();
                pos = {r * std::cos(phi), r * std::sin(phi), 0};
                if (radius > 1e-6f) {
                    // The tilt grows linearly from the centre: with an angle of 25 degrees, a
                    // particle born at half the radius leans 12.5.
                    const float tilt = angle * (r / radius);
                    dir = {std::sin(tilt) * std::cos(phi), std::sin(tilt) * std::sin(phi),
                           std::cos(tilt)};
                } else {
                    // Uniform over the cap of directions within the angle.
                    const float c = 1 - NextValue() * (1 - cosAngle);
                    const float s = std::sqrt(std::max(0.0f, 1 - c * c));
                    const float psi = 2 * math::kPi * NextValue();
                    dir = {s * std::cos(psi), s * std::sin(psi), c};
                }
                break;
            }
            case ParticleShapeType::Box:
                // The braces matter: they evaluate the three draws left to right, which
                // constructor parentheses would not guarantee, so a seed gives the same point
                // everywhere. A box size of 2 spans -1 to 1.
                pos = (Vec3{NextValue(), NextValue(), NextValue()} - Vec3(0.5f)) * shape.boxSize;
                break;
        }
        pos = shapeRot * pos + shape.position;
        dir = shapeRot * dir;

        const float speed = startSpeed.Evaluate(NextValue());
        p.size = startSize.Evaluate(NextValue());
        p.rotation = startRotation.Evaluate(NextValue());
        p.color = startColor.Evaluate(NextValue());
        // Tested after all the draws, so a dropped particle uses as many random values as a kept
        // one. The negated comparison also drops a NaN lifetime, and the age test drops those that
        // would die within this step.
        if (!(p.lifetime > 0) || age >= p.lifetime) continue;

        if (world) {
            p.position = emitterPos + emitterRot * pos;
            p.velocity = emitterRot * dir * speed;
        } else {
            // Kept relative to the system, so the path blend has no effect here; Submit applies
            // the pose.
            p.position = pos;
            p.velocity = dir * speed;
        }
        // Born part-way through the step: catch up on the rest of it.
        p.age = age;
        p.velocity += gravity * age;
        p.position += p.velocity * age;
        run_.particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float delta) {
    // A bad delta becomes an empty step, which still refreshes the last pose and the playing flag
    // below.
    if (!Finite(delta) || delta < 0) delta = 0;
    const Vec3 position = transform().position();
    const Quat rotation = transform().rotation();

    // Old particles move before new ones are emitted, since EmitAt already ages its own; the other
    // order would advance newborns twice.
    if (!run_.particles.empty()) {
        const Vec3 gravity = Gravity(rotation);
        std::erase_if(run_.particles, [&](Particle& p) {
            p.age += delta;
            if (p.age >= p.lifetime) return true;
            p.velocity += gravity * delta;
            p.position += p.velocity * delta;
            return false;
        });
    }

    if (run_.emitting && delta > 0) {
        const Emitter path{run_.lastPosition, position, run_.lastRotation, rotation, delta};
        const float cycle = Finite(duration) && duration > 0 ? duration : 1.0f;
        const float rate = Finite(rateOverTime) ? std::max(0.0f, rateOverTime) : 0.0f;
        float offset = 0;  // into this step
        // Splits the step at cycle ends. With a duration of 1, a time of 0.9 and a delta of 0.3,
        // it runs segments of 0.1 and 0.2 and leaves the time at 0.2.
        for (int guard = 0; offset < delta && run_.emitting; ++guard) {
            if (guard == kMaxCyclesPerStep) {
                // The skipped part emits nothing but still moves the clock, so the cycle keeps its
                // phase.
                run_.time = std::fmod(run_.time + (delta - offset), cycle);
                break;
            }
            // The lower limit matters when the duration was shortened below the current time: the
            // segment is then empty and the cycle ends at once.
            const float segment = std::max(0.0f, std::min(delta - offset, cycle - run_.time));
            const float from = run_.time, to = run_.time + segment;
            if (rate > 0) {
                // At rate 10, a segment of 0.25 owes 2.5: two are emitted at 0.1 and 0.2, and 0.5
                // is carried. The next owes 3, emitted at 0.05, 0.15 and 0.25, so the spacing
                // stays 0.1 across steps.
                const float owed = run_.rateCarry + rate * segment;
                const int n = static_cast<int>(std::floor(owed));
                for (int i = 0; i < n; ++i)
                    EmitAt(path, offset + (static_cast<float>(i + 1) - run_.rateCarry) / rate, 1);
                run_.rateCarry = owed - static_cast<float>(n);
            }
            EmitBursts(path, from, to, false, offset);
            offset += segment;
            run_.time = to;
            if (run_.time >= cycle) {
                if (looping) {
                    run_.time = 0;
                    // The new cycle's bursts at 0 need their own call, as the next segment
                    // excludes its start.
                    EmitBursts(path, 0, 0, true, offset);
                } else {
                    run_.time = cycle;
                    run_.emitting = false;
                }
            }
        }
    }

    // Checked after emission, so a burst at the very end of the last cycle keeps the system
    // playing until those particles die.
    if (run_.playing && !run_.emitting && run_.particles.empty()) run_.playing = false;
    // Updated even when nothing is emitted, so that the next path starts here.
    run_.lastPosition = position;
    run_.lastRotation = rotation;
}

void ParticleSystem::Submit(RenderQueue& queue, const Camera&) {
    const bool local = simulationSpace == ParticleSimulationSpace::Local;
    const Vec3 position = transform().position();
    const Quat rotation = transform().rotation();
    queue.billboards.reserve(queue.billboards.size() + run_.particles.size());
    for (const Particle& p : run_.particles) {
        const float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
        BillboardDraw d;
        // Local particles use the pose at this moment, so they follow a move made after the
        // simulation step.
        d.position = local ? position + rotation * p.position : p.position;
        d.size = p.size * sizeOverLifetime.Evaluate(t);
        // Skips sizes of zero or less, and NaN, which a plain `<= 0` test would let through.
        if (!(d.size > 0)) continue;
        d.rotation = p.rotation;
        const Color c = colorOverLifetime.Evaluate(t);
        d.color = {p.color.r * c.r, p.color.g * c.g, p.color.b * c.b, p.color.a * c.a};
        d.additive = additive;
        queue.billboards.push_back(d);
    }
}

}  // namespace engine
