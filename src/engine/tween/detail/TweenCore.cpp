// How a tween renders a moment: the loop arithmetic shared by every tween,
// then value tweens, punches and sequences.
//
// Section index: [SECTION] Core, [SECTION] Value tweens, [SECTION] Punch,
// [SECTION] Sequences
#include "engine/tween/detail/TweenCore.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::detail {

// [SECTION] Core

void TweenCore::SetTarget(const Object& object) {
    auto* mutableObject = const_cast<Object*>(&object);
    target = Ref<Object>(mutableObject);
    // A transform is never marked destroyed itself; its game object is.
    if (auto* t = dynamic_cast<Transform*>(mutableObject))
        liveness = Ref<Object>(static_cast<Object*>(&t->gameObject()));
    else
        liveness = target;
    hasLiveness = true;
}

float TweenCore::LoopT(std::int64_t loop, float local) const {
    float t = duration > 0 ? local / duration : 1.0f;
    if (loopType == LoopType::Yoyo && loop % 2 == 1) t = 1.0f - t;
    return t;
}

bool TweenCore::Fire(std::function<void()> TweenCallbacks::*which) {
    if (callbacks && callbacks.get()->*which) {
        // A copy: the callback may replace itself through its handle.
        std::function<void()> fn = callbacks.get()->*which;
        fn();
    }
    return !Aborted();
}

bool TweenCore::Goto(double to, bool silent) {
    const double full = FullDuration();
    if (to > full - kTimeEpsilon) to = full;
    if (to < 0) to = 0;
    if (!started) {
        started = true;
        Startup();
        if (!silent && !Fire(&TweenCallbacks::start)) return false;
    }

    std::int64_t loop = 0;
    float local = 0;
    if (duration <= 0) {
        loop = loops > 0 ? loops - 1 : 0;
    } else if (to >= full) {
        loop = loops - 1;
        local = duration;
    } else {
        loop = static_cast<std::int64_t>(std::floor(to / duration));
        local = std::clamp(static_cast<float>(to - static_cast<double>(loop) * duration), 0.0f,
                           duration);
    }
    position = to;
    if (!Apply(loop, local, silent) || Aborted()) return false;

    const bool atEnd = to >= full;
    const std::int64_t done = atEnd ? loops : loop;
    if (silent) {
        completedLoops = done;
        completed = atEnd;
        return true;
    }
    if (!Fire(&TweenCallbacks::update)) return false;
    const bool stepped = done > completedLoops;
    completedLoops = done;
    if (stepped && !Fire(&TweenCallbacks::stepComplete)) return false;
    if (atEnd && !completed) {
        completed = true;
        if (!Fire(&TweenCallbacks::complete)) return false;
    } else if (!atEnd) {
        completed = false;
    }
    return true;
}

// [SECTION] Value tweens

namespace {
template <class T>
T ShortestEnd(T start, T end) {
    if constexpr (std::is_same_v<T, Vec3>) {
        return start + Vec3{math::DeltaAngle(start.x, end.x), math::DeltaAngle(start.y, end.y),
                            math::DeltaAngle(start.z, end.z)};
    } else {
        return end;
    }
}
}  // namespace

template <class T>
bool ValueTween<T>::From(bool fromRelative) {
    T current = getter();
    start_ = fromRelative ? current + endInput : endInput;
    end_ = current;
    final_ = current;
    relative = fromRelative;
    fromApplied_ = true;
    setter(start_);
    return true;
}

template <class T>
void ValueTween<T>::Startup() {
    if (!fromApplied_) {
        start_ = getter();
        end_ = relative ? start_ + endInput : endInput;
        final_ = end_;
    }
    // Relative turns are literal offsets: 360 relative is a full spin.
    if (shortestEuler && !relative) end_ = ShortestEnd(start_, end_);
    change_ = end_ - start_;
}

template <class T>
bool ValueTween<T>::Apply(std::int64_t loop, float local, bool) {
    const float e = easing::Evaluate(ease, LoopT(loop, local), easeParam, easePeriod);
    T v;
    if (loopType == LoopType::Incremental)
        v = start_ + change_ * (static_cast<float>(loop) + e);
    else if (e == 1.0f)
        v = final_;  // exactly the requested end, not start + change
    else if (e == 0.0f)
        v = start_;
    else
        v = start_ + change_ * e;
    setter(v);
    return true;
}

template class ValueTween<float>;
template class ValueTween<Vec2>;
template class ValueTween<Vec3>;
template class ValueTween<Vec4>;

// [SECTION] Punch

void PunchTween::Startup() {
    swings_ = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
    if (rotationGetter) {
        startRotation_ = rotationGetter();
        startEuler_ = math::ToEuler(startRotation_);
    } else {
        startValue_ = getter();
    }
}

// Swing i heads for stop i: out along the punch, back by `elasticity` of it,
// shrinking linearly, and the last one home.
Vec3 PunchTween::Stop(int i) const {
    if (i < 0 || i >= swings_ - 1) return Vec3{0};
    const float amplitude = 1.0f - static_cast<float>(i) / static_cast<float>(swings_ - 1);
    const float side = i % 2 == 0 ? 1.0f : -elasticity;
    return punch * (amplitude * side);
}

Vec3 PunchTween::OffsetAt(float t) const {
    if (t <= 0.0f || t >= 1.0f) return Vec3{0};
    const float x = t * static_cast<float>(swings_);
    const int i = std::min(static_cast<int>(x), swings_ - 1);
    const float e = easing::Evaluate(ease, x - static_cast<float>(i), easeParam, easePeriod);
    const Vec3 from = Stop(i - 1);
    return from + (Stop(i) - from) * e;
}

bool PunchTween::Apply(std::int64_t loop, float local, bool) {
    const float t = LoopT(loop, local);
    const bool home = t <= 0.0f || t >= 1.0f;
    const Vec3 offset = OffsetAt(t);
    if (rotationSetter)
        rotationSetter(home ? startRotation_ : math::Euler(startEuler_ + offset));
    else
        setter(home ? startValue_ : startValue_ + offset);
    return true;
}

// [SECTION] Sequences

namespace {
// More loops than this in one frame are skipped rather than replayed.
constexpr std::int64_t kMaxLoopsPerStep = 64;
}  // namespace

void SequenceCore::Startup() {
    // Later items on the same property win, so equal starts keep their order.
    std::stable_sort(items.begin(), items.end(), [](const SequenceItem& a, const SequenceItem& b) {
        return a.start < b.start;
    });
}

bool SequenceCore::Apply(std::int64_t loop, float local, bool silent) {
    const float t = LoopT(loop, local);
    const float pos =
        std::clamp(easing::Evaluate(ease, t, easeParam, easePeriod) * duration, 0.0f, duration);
    bool includeStart = false;
    if (!rendered_) {
        rendered_ = true;
        lastLoop_ = 0;
        timeline_ = 0;
        includeStart = true;
    }
    if (loop > lastLoop_) {
        if (loop - lastLoop_ > kMaxLoopsPerStep) lastLoop_ = loop - kMaxLoopsPerStep;
        while (lastLoop_ < loop) {
            const float end = LoopEnd(lastLoop_);
            if (!Render(timeline_, end, includeStart, silent)) return false;
            timeline_ = end;
            includeStart = false;
            ++lastLoop_;
            if (loopType != LoopType::Yoyo) {
                // Back to the start values without replaying anything.
                if (!Render(timeline_, 0, false, true)) return false;
                timeline_ = 0;
                includeStart = true;
            }
        }
    } else if (loop < lastLoop_) {
        // Only a parent rewinds a nested sequence; the children's state follows
        // the timeline position alone.
        lastLoop_ = loop;
    }
    if (!Render(timeline_, pos, includeStart, silent)) return false;
    timeline_ = pos;
    // Rewound by a restarting parent: the next pass starts afresh, callbacks at 0 included.
    if (silent && pos <= 0) rendered_ = false;
    return true;
}

bool SequenceCore::Render(float a, float b, bool includeStart, bool silent) {
    const bool forward = b >= a;
    const std::size_t n = items.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Items are fixed once the sequence has started, so the reference holds.
        SequenceItem& it = items[forward ? k : n - 1 - k];
        if (!it.tween) {
            const bool passed =
                forward ? it.start <= b && (it.start > a || (includeStart && it.start == a))
                        : it.start >= b && it.start < a;
            if (passed && !silent && it.callback) {
                it.callback();
                if (Aborted()) return false;
            }
            continue;
        }
        TweenCore& child = *it.tween;
        if (child.killed) continue;
        if (forward ? it.start > b : !child.started) continue;
        const double local = std::clamp(static_cast<double>(b) - it.start, 0.0,
                                        static_cast<double>(it.end - it.start));
        if (child.started && child.position == local) continue;
        if (child.TargetGone()) {
            pool->Kill(child, false);
            continue;
        }
        child.Goto(local, silent);
        if (Aborted()) return false;
    }
    return true;
}

}  // namespace engine::detail
