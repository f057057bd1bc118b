// ParticleSystem: camera-facing particles emitted from a shape, for sparks,
// smoke puffs and the like; drawn as billboards by the render back end.
//
// Playing. `Play()` (re)starts the emission cycle and emits the bursts due at
// time 0 at once, at the system's pose of that moment, even when the system is
// already playing; with world-space simulation the particles already out stay
// where they are, so one shared system moved and played twice in a frame
// shows two bursts. Bursts timed later in the cycle and the rate over time
// are emitted as the cycle runs. `Stop()` ends emission and lets the living
// particles finish; `Stop(ParticleStopBehavior::StopEmittingAndClear)` also
// removes them. Play and Stop act on the ParticleSystems of the active
// children too (each with its own settings). `playOnAwake` plays the system
// itself each time it is enabled.
//
// Simulation. One scene service steps every enabled system once per frame in
// the Animation phase: after Update and routines (so a Play from game code is
// simulated in the same frame, whatever the creation order) and before
// LateUpdate and rendering. It uses the scaled frame delta (or the unscaled
// one with `useUnscaledTime`). Rate emission is spread over the frame, and in
// world space along the path the emitter moved, so trails do not clump.
// Each system draws from its own generator, seeded from `randomSeed` (or its
// instance id when that is 0), so particles never disturb the game's shared
// Random sequence and a run replays the same.
//
// Spaces. In local space particle positions are kept relative to the
// system's position and rotation and follow it; in world space they stay
// where they were emitted. The object's scale is not applied. Submit always
// hands out world positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"

namespace engine {

enum class ParticleSimulationSpace { Local, World };
enum class ParticleShapeType { Sphere, Hemisphere, Cone, Box };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

// A number that is one constant or drawn between two for each particle.
struct MinMaxCurve {
    enum class Mode { Constant, TwoConstants };
    Mode mode = Mode::Constant;
    float constant = 0;
    float constantMin = 0;
    float constantMax = 0;

    MinMaxCurve() = default;
    MinMaxCurve(float value)
        : constant(value), constantMin(value), constantMax(value) {}  // NOLINT: implicit
    MinMaxCurve(float min, float max)
        : mode(Mode::TwoConstants), constantMin(min), constantMax(max) {}

    // The value for a uniform draw u in [0, 1].
    float Evaluate(float u) const;

    template <class V>
    void Reflect(V& v) {
        v("mode", mode);
        v("constant", constant);
        v("constantMin", constantMin);
        v("constantMax", constantMax);
    }
};

// A colour that is one constant or drawn between two for each particle.
struct MinMaxGradient {
    enum class Mode { Color, TwoColors };
    Mode mode = Mode::Color;
    Color color{1, 1, 1, 1};
    Color colorMin{1, 1, 1, 1};
    Color colorMax{1, 1, 1, 1};

    MinMaxGradient() = default;
    MinMaxGradient(Color c) : color(c), colorMin(c), colorMax(c) {}  // NOLINT: implicit
    MinMaxGradient(Color min, Color max)
        : mode(Mode::TwoColors), color(max), colorMin(min), colorMax(max) {}

    Color Evaluate(float u) const;

    template <class V>
    void Reflect(V& v) {
        v("mode", mode);
        v("color", color);
        v("colorMin", colorMin);
        v("colorMax", colorMax);
    }
};

// A piecewise linear curve over a particle's life (time 0 at birth, 1 at
// death). No keys: 1 everywhere. Keys need not be sorted.
struct ParticleCurve {
    struct Key {
        float time = 0;
        float value = 1;
        template <class V>
        void Reflect(V& v) {
            v("time", time);
            v("value", value);
        }
    };
    std::vector<Key> keys;

    static ParticleCurve StartEnd(float start, float end) { return {{{0, start}, {1, end}}}; }
    float Evaluate(float t) const;

    template <class V>
    void Reflect(V& v) {
        v("keys", keys);
    }
};

// A piecewise linear colour gradient over a particle's life, multiplied with
// its start colour. No keys: white. Keys need not be sorted.
struct ParticleGradient {
    struct Key {
        float time = 0;
        Color color{1, 1, 1, 1};
        template <class V>
        void Reflect(V& v) {
            v("time", time);
            v("color", color);
        }
    };
    std::vector<Key> keys;

    static ParticleGradient StartEnd(Color start, Color end) { return {{{0, start}, {1, end}}}; }
    Color Evaluate(float t) const;

    template <class V>
    void Reflect(V& v) {
        v("keys", keys);
    }
};

// `count` particles at `time` seconds into the cycle, repeated `cycles` times
// `interval` seconds apart.
struct ParticleBurst {
    float time = 0;
    int count = 30;
    int cycles = 1;
    float interval = 0.01f;

    template <class V>
    void Reflect(V& v) {
        v("time", time);
        v("count", count);
        v("cycles", cycles);
        v("interval", interval);
    }
};

// Where particles start and which way they fly, in the system's space turned
// by `rotation` (Euler degrees) and moved by `position`.
//   Sphere: anywhere in the ball of `radius`, flying outwards.
//   Hemisphere: the half of that ball towards +z.
//   Cone: from the disc of `radius` facing +z, flying along +z spread up to
//         `angle` degrees (outwards with the distance from the centre; any
//         direction inside the cone when the radius is 0).
//   Box: anywhere in the box of `boxSize`, flying along +z.
struct ParticleShape {
    ParticleShapeType type = ParticleShapeType::Cone;
    float radius = 1;
    float angle = 25;
    Vec3 boxSize{1};
    Vec3 position{0};
    Vec3 rotation{0};

    template <class V>
    void Reflect(V& v) {
        v("type", type);
        v("radius", radius);
        v("angle", angle);
        v("boxSize", boxSize);
        v("position", position);
        v("rotation", rotation);
    }
};

class ParticleSystem : public Renderer {
    ENGINE_COMPONENT(ParticleSystem)
public:
    // [SECTION] Authored settings
    float duration = 5;  // seconds of one emission cycle
    bool looping = true;
    bool playOnAwake = true;
    MinMaxCurve startLifetime{5};
    MinMaxCurve startSpeed{5};
    MinMaxCurve startSize{1};
    MinMaxCurve startRotation{0};  // degrees about the view axis
    MinMaxGradient startColor;
    float gravityModifier = 0;  // times 9.81 units/s² downwards
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    int maxParticles = 1000;  // emission pauses while this many are alive
    int randomSeed = 0;       // 0: derived from the instance id
    bool useUnscaledTime = false;
    bool additive = false;    // blend by adding light (sparks) rather than over (smoke)
    float rateOverTime = 10;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape;
    ParticleCurve sizeOverLifetime;      // multiplies the start size
    ParticleGradient colorOverLifetime;  // multiplies the start colour

    template <class V>
    void Reflect(V& v) {
        Renderer::Reflect(v);
        v("duration", duration);
        v("looping", looping);
        v("playOnAwake", playOnAwake);
        v("startLifetime", startLifetime);
        v("startSpeed", startSpeed);
        v("startSize", startSize);
        v("startRotation", startRotation);
        v("startColor", startColor);
        v("gravityModifier", gravityModifier);
        v("simulationSpace", simulationSpace);
        v("maxParticles", maxParticles);
        v("randomSeed", randomSeed);
        v("useUnscaledTime", useUnscaledTime);
        v("additive", additive);
        v("rateOverTime", rateOverTime);
        v("bursts", bursts);
        v("shape", shape);
        v("sizeOverLifetime", sizeOverLifetime);
        v("colorOverLifetime", colorOverLifetime);
    }

    // Caps on what data may ask for, so one system cannot take the memory of
    // the whole game (each live particle costs about a hundred bytes).
    static constexpr int kMaxParticlesCap = 100'000;
    static constexpr float kMaxRate = 100'000;
    // Values out of those ranges, as {field, problem} (see ComponentRegistry).
    std::vector<std::pair<std::string, std::string>> DataProblems() const;

    // [SECTION] Control (each acts on this system and those of its active children)
    void Play();
    void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes the living particles; playing goes on.
    void Clear();
    // Emits `count` particles now at the current pose, playing or not; this
    // system only.
    void Emit(int count);

    // [SECTION] State (this system only, unless said otherwise)
    // From Play until Stop, or until a non-looping cycle has ended and its
    // last particle died.
    bool isPlaying() const { return run_.playing; }
    bool isEmitting() const { return run_.emitting; }
    bool isStopped() const { return !run_.playing && run_.particles.empty(); }
    int particleCount() const { return static_cast<int>(run_.particles.size()); }
    // Seconds into the current cycle.
    float time() const { return run_.time; }
    // Playing or with living particles, here or in an active child.
    bool IsAlive() const;

    struct Particle {
        Vec3 position{0};  // in the simulation space
        Vec3 velocity{0};
        float age = 0;
        float lifetime = 1;
        float size = 1;
        float rotation = 0;
        Color color;
    };
    const std::vector<Particle>& particles() const { return run_.particles; }

    // [SECTION] Engine side
    // Advances the simulation by `delta` seconds; the scene's particle
    // service calls it once per frame.
    void Simulate(float delta);
    void Submit(RenderQueue& queue, const Camera& camera) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Runtime state; a copy (Instantiate) starts fresh from the settings.
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) : Runtime() {}
        Runtime& operator=(const Runtime&) = delete;

        std::vector<Particle> particles;
        bool playing = false;
        bool emitting = false;
        float time = 0;
        float rateCarry = 0;  // fraction of a particle owed by the rate
        std::uint64_t rng = 0;
        bool seeded = false;
        Vec3 lastPosition{0};  // emitter pose at the end of the last step
        Quat lastRotation{1, 0, 0, 0};
    };

    struct Emitter;  // the emitter's path over one step

    void PlaySelf();
    void StopSelf(ParticleStopBehavior behavior);
    void Seed();
    void Validate();
    float NextValue();  // uniform in [0, 1)
    // Emits `count` particles at `offset` seconds into the step of `emitter`;
    // they are then aged by the rest of the step.
    void EmitAt(const Emitter& emitter, float offset, int count);
    // Bursts timed in (from, to] of the cycle ([from, to] with includeFrom);
    // `from` lies `offset` seconds into the step.
    void EmitBursts(const Emitter& emitter, float from, float to, bool includeFrom, float offset);
    Vec3 Gravity(const Quat& rotation) const;
    std::vector<ParticleSystem*> SelfAndChildren() const;

    Runtime run_;
};

template <>
struct EnumNames<ParticleSimulationSpace> {
    static constexpr EnumName<ParticleSimulationSpace> values[] = {
        {ParticleSimulationSpace::Local, "Local"}, {ParticleSimulationSpace::World, "World"}};
};
template <>
struct EnumNames<ParticleShapeType> {
    static constexpr EnumName<ParticleShapeType> values[] = {
        {ParticleShapeType::Sphere, "Sphere"},
        {ParticleShapeType::Hemisphere, "Hemisphere"},
        {ParticleShapeType::Cone, "Cone"},
        {ParticleShapeType::Box, "Box"}};
};
template <>
struct EnumNames<ParticleStopBehavior> {
    static constexpr EnumName<ParticleStopBehavior> values[] = {
        {ParticleStopBehavior::StopEmitting, "StopEmitting"},
        {ParticleStopBehavior::StopEmittingAndClear, "StopEmittingAndClear"}};
};
template <>
struct EnumNames<MinMaxCurve::Mode> {
    static constexpr EnumName<MinMaxCurve::Mode> values[] = {
        {MinMaxCurve::Mode::Constant, "Constant"},
        {MinMaxCurve::Mode::TwoConstants, "TwoConstants"}};
};
template <>
struct EnumNames<MinMaxGradient::Mode> {
    static constexpr EnumName<MinMaxGradient::Mode> values[] = {
        {MinMaxGradient::Mode::Color, "Color"}, {MinMaxGradient::Mode::TwoColors, "TwoColors"}};
};

}  // namespace engine
