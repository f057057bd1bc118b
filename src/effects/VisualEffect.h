// VisualEffect: one particle system of the scene that game code plays at a
// point, after a delay, at a queue of points, with a colour, or attached to a
// moving object. Items, blocks and obstacles reach the shared ones through
// ParticlesController; the level keeps its own melt effect of this type.
//
// Delayed plays are routines owned by the effect and grouped under the effect
// as their id: `Play(delay)` and `Stop`/`StopNow` end every pending one, while
// `Play(point, delay)` only adds another. Each frame the effect first plays
// the oldest queued point (one per frame, in call order), then moves to its
// followed target + `targetOffset` while that object exists. Destroying the
// effect ends its routines with it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

class VisualEffect : public engine::Component {
    ENGINE_COMPONENT(VisualEffect)

public:
    // Offset from the followed object's position; authored per effect.
    engine::Vec3 targetOffset{0};
    // The system this effect drives: its own object's unless the data or
    // Initialize name another.
    engine::Ref<engine::ParticleSystem> particleSystem;
    // Points waiting for PlaySequence, oldest first; runtime only.
    std::deque<engine::Vec3> sequence;
    // The object followed each frame, or none.
    engine::Ref<engine::Transform> target;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("targetOffset", targetOffset);
        v("particleSystem", particleSystem);
        v("target", target);
    }

    // Plays where the effect is.
    void Play();
    // Moves the effect to the point, then plays.
    void Play(engine::Vec3 point);
    // Follows the transform from now on (until Stop) and plays at it; a null
    // or destroyed transform, or the effect's own (or a child's), plays where
    // the effect is, following nothing.
    void Play(engine::Transform* followed);
    // Ends the pending delayed plays, then plays after `delay` seconds.
    void Play(float delay);
    // Plays at the point after `delay` seconds; earlier delayed plays go on.
    void Play(engine::Vec3 point, float delay);
    // The same, applying SetColor(color) when the wait ends.
    void Play(engine::Vec3 point, engine::Color color, float delay);
    // Moves the effect to the point now and queues it for a play in a later frame.
    void PlaySequence(engine::Vec3 point);

    // Ends the pending plays (delayed and queued), stops emitting and stops
    // following; living particles finish.
    void Stop();
    // As Stop, and the particles of the system and its children vanish at once.
    void StopNow();

    // The start colour's low end becomes `color`, its high end `color` at
    // alpha 0.25; the start colour's mode stays as authored.
    void SetColor(engine::Color color);
    // Moves the effect to `position`; a given system replaces particleSystem.
    void Initialize(engine::Vec3 position, engine::ParticleSystem* ps = nullptr);

    bool IsPlaying() const;
    // Delayed plays still waiting.
    std::size_t PendingPlays() const { return delayed_.size(); }

    static constexpr float kMaxColorAlpha = 0.25f;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The routine behind the delayed plays; `color` is applied when set.
    engine::Routine DelayedPlay(std::uint64_t token, float delay, bool atPoint, engine::Vec3 point,
                                bool withColor, engine::Color color);
    void StartDelayed(float delay, bool atPoint, engine::Vec3 point, bool withColor,
                      engine::Color color);
    void KillDelayed();
    void FollowTarget();
    engine::ParticleSystem* System() const;

    struct Pending {
        std::uint64_t token;
        engine::RoutineHandle handle;
    };
    // Routines belong to one instance: a copy (Instantiate) starts with none.
    struct PendingList : std::vector<Pending> {
        PendingList() = default;
        PendingList(const PendingList&) : std::vector<Pending>() {}
        PendingList& operator=(const PendingList&) = delete;
    };
    PendingList delayed_;
    std::uint64_t nextToken_ = 0;
};
