/*
 * Moves an effect's transform and starts or stops its particle system, at once or after a wait.
 * Immediate plays all end in the plain Play, which does nothing without a system. Delayed ones go
 * through StartDelayed, which starts a DelayedPlay routine and records it in delayed_; the routine
 * removes its own entry when the wait ends, and KillDelayed stops those still listed. Update plays
 * queued points before it lets a followed target set the position.
 */
#include "effects/VisualEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using engine::Color;
using engine::Vec3;

void VisualEffect::Awake() {
    if (!particleSystem) particleSystem = GetComponent<engine::ParticleSystem>();
    if (!particleSystem)
        engine::Log::Warning("effects",
                             "VisualEffect on '{0}' has no particle system; it plays nothing",
                             gameObject().name);
}

void VisualEffect::Update() {
    if (!sequence.empty()) {
        Vec3 point = sequence.front();
        sequence.pop_front();
        Play(point);
    }
    FollowTarget();
}

void VisualEffect::OnDisable() {
    // The scene ends the routines of a disabled component.
    delayed_.clear();
}

void VisualEffect::OnDestroy() {
    KillDelayed();
}

engine::ParticleSystem* VisualEffect::System() const {
    return particleSystem.Get();
}

void VisualEffect::FollowTarget() {
    if (!target) return;
    if (!target.IsAlive()) {
        target.Reset();
        return;
    }
    transform().SetPosition(target->position() + targetOffset);
}

void VisualEffect::Play() {
    if (auto* ps = System()) ps->Play();
}

void VisualEffect::Play(Vec3 point) {
    transform().SetPosition(point);
    Play();
}

void VisualEffect::Play(engine::Transform* followed) {
    if (followed && followed->IsChildOf(transform())) {
        // Chasing itself would add the offset again every frame.
        engine::Log::Warning("effects",
                             "VisualEffect on '{0}' cannot follow itself or its own child",
                             gameObject().name);
        followed = nullptr;
    }
    target = followed;
    // Placed before the first burst, so it does not go off where the effect
    // happened to be left.
    FollowTarget();
    Play();
}

void VisualEffect::Play(float delay) {
    // Runs before the delay is looked at, so even a delay of 0 ends the pending plays.
    KillDelayed();
    StartDelayed(delay, false, Vec3(0), false, Color());
}

void VisualEffect::Play(Vec3 point, float delay) {
    StartDelayed(delay, true, point, false, Color());
}

void VisualEffect::Play(Vec3 point, Color color, float delay) {
    StartDelayed(delay, true, point, true, color);
}

void VisualEffect::PlaySequence(Vec3 point) {
    // Update moves the effect again for each point: three calls in one frame leave it at the
    // third, yet with no target the next three Updates play the first, second and third in turn.
    transform().SetPosition(point);
    sequence.push_back(point);
}

void VisualEffect::Stop() {
    KillDelayed();
    sequence.clear();
    target.Reset();
    if (auto* ps = System()) ps->Stop(engine::ParticleStopBehavior::StopEmitting);
}

void VisualEffect::StopNow() {
    KillDelayed();
    sequence.clear();
    target.Reset();
    if (auto* ps = System()) ps->Stop(engine::ParticleStopBehavior::StopEmittingAndClear);
}

void VisualEffect::SetColor(Color color) {
    auto* ps = System();
    if (!ps) return;
    engine::MinMaxGradient& start = ps->startColor;
    start.colorMin = color;
    // The given alpha survives only at the low end: (1, 0, 0, 1) gives a range from alpha 1 to
    // 0.25.
    start.colorMax = Color(color.r, color.g, color.b, kMaxColorAlpha);
    // A one-colour start colour reads `color` alone; without this the call
    // would leave such effects unchanged.
    start.color = color;
}

void VisualEffect::Initialize(Vec3 position, engine::ParticleSystem* ps) {
    transform().SetPosition(position);
    if (ps) particleSystem = ps;
}

bool VisualEffect::IsPlaying() const {
    auto* ps = System();
    return ps && ps->isPlaying();
}

// The test is a negation so that NaN fails it too: 0, -1, NaN and infinity play at once and leave
// no entry in delayed_, while 0.5 waits.
void VisualEffect::StartDelayed(float delay, bool atPoint, Vec3 point, bool withColor,
                                Color color) {
    // A wait of nothing (or a broken value) plays now, as an empty interval would.
    if (!(delay > 0) || !std::isfinite(delay)) {
        if (withColor) SetColor(color);
        if (atPoint)
            Play(point);
        else
            Play();
        return;
    }
    // The routine starts before its handle is known here, so it gets a token to find its entry by.
    // Pushing the entry afterwards is in time because StartRoutine returns at the routine's first
    // wait.
    std::uint64_t token = ++nextToken_;
    engine::RoutineHandle handle =
        StartRoutine(DelayedPlay(token, delay, atPoint, point, withColor, color));
    if (handle) delayed_.push_back({token, handle});
}

engine::Routine VisualEffect::DelayedPlay(std::uint64_t token, float delay, bool atPoint,
                                          Vec3 point, bool withColor, Color color) {
    co_await engine::WaitSeconds{delay};
    // Removed before the play, so PendingPlays no longer counts it and KillDelayed leaves it
    // alone.
    std::erase_if(delayed_, [token](const Pending& p) { return p.token == token; });
    if (withColor) SetColor(color);
    if (atPoint) {
        Play(point);
    } else {
        Play();
    }
}

void VisualEffect::KillDelayed() {
    for (const Pending& p : delayed_) StopRoutine(p.handle);
    // A stopped routine never reaches its own erase, so the entries are dropped here.
    delayed_.clear();
}
