// Internals of the tween module, no promise of stability: the tween records
// (value, punch, sequence), the pool that owns them, and the time rules.
//
// Every tween is a TweenCore owned by a slot of its manager's pool. A handle
// names the slot and its generation; killing bumps the generation at once, so
// handles go stale immediately, while the record itself is freed only by the
// pool's sweep at the start or end of a pass. That is what makes killing (or
// completing) a tween from inside its own callback safe: the running code
// checks `killed` after every callback and stops.
//
// Position is seconds across all loops, without the delay. Goto(position)
// renders that moment: a value tween is a pure function of (loop, time in the
// loop); a sequence walks its timeline from where it was to where it goes,
// firing the callbacks it passes and rendering the children it touches.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"

namespace engine::detail {

// Seconds under which delays and ends count as reached, so a tween of k
// frames' worth of time ends on frame k despite float deltas.
inline constexpr double kTimeEpsilon = 1e-5;

struct TweenCallbacks {
    std::function<void()> start, update, stepComplete, complete, kill;
};

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // [SECTION] Settings
    float duration = 0;
    float delay = 0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = easing::kDefault;
    float easeParam = -1;
    float easePeriod = -1;
    bool unscaled = false;
    bool paused = false;
    TweenId id;
    Ref<Object> target;    // what KillTarget matches
    Ref<Object> liveness;  // whose destruction kills (a transform's game object)
    bool hasLiveness = false;
    std::unique_ptr<TweenCallbacks> callbacks;

    // [SECTION] State
    TweenPool* pool = nullptr;
    std::uint32_t slot = 0;
    TweenCore* parent = nullptr;  // the sequence it is nested in
    bool started = false;         // start values read, OnStart delivered
    bool completed = false;       // at the end of the last loop
    bool killed = false;
    bool completing = false;  // inside Complete, which its callbacks may call again
    double delayElapsed = 0;
    double position = 0;
    std::int64_t completedLoops = 0;

    virtual bool IsSequence() const { return false; }
    // Value tweens read their start value at Startup; these adjust that.
    virtual bool SetRelative() { return false; }
    virtual bool From(bool /*relative*/) { return false; }

    void SetTarget(const Object& object);
    bool TargetGone() const { return hasLiveness && !liveness.IsAlive(); }
    double FullDuration() const {
        return loops < 0 ? std::numeric_limits<double>::infinity()
                         : static_cast<double>(duration) * loops;
    }
    TweenCore& Root() {
        TweenCore* c = this;
        while (c->parent) c = c->parent;
        return *c;
    }
    bool Aborted() { return killed || Root().killed; }
    TweenCallbacks& Callbacks() {
        if (!callbacks) callbacks = std::make_unique<TweenCallbacks>();
        return *callbacks;
    }

    // Renders the moment `to` (clamped to [0, FullDuration()]) and delivers
    // the callbacks on the way unless `silent`. False when the tween or its
    // root was killed by a callback meanwhile; the caller stops then.
    bool Goto(double to, bool silent);

protected:
    virtual void Startup() {}
    // Renders time `local` (0..duration) of loop `loop`.
    virtual bool Apply(std::int64_t loop, float local, bool silent) = 0;
    // Normalised time of a loop, mirrored on the way back of a yoyo.
    float LoopT(std::int64_t loop, float local) const;
    bool Fire(std::function<void()> TweenCallbacks::*which);
};

// [SECTION] Value tweens

template <class T>
class ValueTween final : public TweenCore {
public:
    Getter<T> getter;
    Setter<T> setter;
    T endInput{};
    bool relative = false;
    bool shortestEuler = false;  // turn each axis the short way to the end angles

    bool SetRelative() override {
        relative = true;
        return true;
    }
    bool From(bool fromRelative) override;

protected:
    void Startup() override;
    bool Apply(std::int64_t loop, float local, bool silent) override;

private:
    T start_{}, end_{}, change_{}, final_{};
    bool fromApplied_ = false;
};

// A decaying oscillation around the start value; back exactly at the start at
// the end. Either a Vec3 accessor or (for rotations) a quaternion accessor
// offset in Euler degrees.
class PunchTween final : public TweenCore {
public:
    Getter<Vec3> getter;
    Setter<Vec3> setter;
    Getter<Quat> rotationGetter;
    Setter<Quat> rotationSetter;
    Vec3 punch{0};
    int vibrato = 10;
    float elasticity = 1;

protected:
    void Startup() override;
    bool Apply(std::int64_t loop, float local, bool silent) override;

private:
    // The offset at normalised time t: swing i runs from stop i-1 to stop i.
    Vec3 OffsetAt(float t) const;
    Vec3 Stop(int i) const;
    int swings_ = 2;
    Vec3 startValue_{0};
    Quat startRotation_{1, 0, 0, 0};
    Vec3 startEuler_{0};
};

// [SECTION] Sequences

struct SequenceItem {
    TweenCore* tween = nullptr;  // nullptr for a callback
    std::function<void()> callback;
    float start = 0;
    float end = 0;
};

class SequenceCore final : public TweenCore {
public:
    SequenceCore() { ease = Ease::Linear; }
    bool IsSequence() const override { return true; }

    std::vector<SequenceItem> items;
    float lastInsertTime = 0;  // where Join puts the next tween: the last item's start

protected:
    void Startup() override;
    bool Apply(std::int64_t loop, float local, bool silent) override;

private:
    // Renders the children from timeline position a to b (either way).
    bool Render(float a, float b, bool includeStart, bool silent);
    float LoopEnd(std::int64_t loop) const {
        return loopType == LoopType::Yoyo && loop % 2 == 1 ? 0.0f : duration;
    }
    bool rendered_ = false;
    std::int64_t lastLoop_ = 0;
    float timeline_ = 0;
};

// [SECTION] Pool

class TweenPool {
public:
    TweenPool(Scene& scene, TweenManager& manager);
    ~TweenPool();
    TweenPool(const TweenPool&) = delete;
    TweenPool& operator=(const TweenPool&) = delete;

    Scene& scene() const { return *scene_; }
    TweenManager& manager() const { return *manager_; }

    template <class T>
    T& Create() {
        auto owned = std::make_unique<T>();
        T& core = *owned;
        Adopt(std::move(owned));
        return core;
    }
    TweenHandle HandleOf(const TweenCore& core) const;
    TweenCore* Resolve(const TweenHandle& handle) const;
    static TweenCore* ResolveAny(const TweenHandle& handle);

    void Update(float scaledDelta, float unscaledDelta);
    // Ends a tween (and its children) now; with `notify`, OnKill runs.
    void Kill(TweenCore& core, bool notify);
    void Complete(TweenCore& core);
    // Nests `child` in `sequence` from `at` seconds; logs and refuses what
    // cannot be nested. `shiftOthers` moves the existing items later (Prepend).
    void Nest(SequenceCore& sequence, TweenCore& child, float at, bool shiftOthers);

    // Top-level tweens still active, in creation order.
    template <class F>
    int ForEachTopLevel(F&& fn) {
        int count = 0;
        for (std::size_t i = 0; i < active_.size(); ++i) {
            TweenCore* c = active_[i];
            if (c->killed || c->parent) continue;
            if (fn(*c)) ++count;
        }
        return count;
    }
    // Every live record, nested ones included.
    template <class F>
    int ForEachCore(F&& fn) {
        int count = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            TweenCore* c = slots_[i].core.get();
            if (c && !c->killed && fn(*c)) ++count;
        }
        return count;
    }

private:
    struct Slot {
        std::unique_ptr<TweenCore> core;
        std::uint32_t generation = 1;
    };
    void Adopt(std::unique_ptr<TweenCore> core);
    void Advance(TweenCore& core, double delta);
    void Sweep();
    void Free(TweenCore& core);

    Scene* scene_;
    TweenManager* manager_;
    std::uint32_t serial_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<TweenCore*> active_;
    bool updating_ = false;
    bool needsSweep_ = false;  // something was killed or nested since the last sweep
};

// The pool new tweens go to: the target's scene, else the current one.
TweenPool* PoolFor(const Object* target);

}  // namespace engine::detail
