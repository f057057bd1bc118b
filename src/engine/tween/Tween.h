// Tweens: values animated over time, alone or in sequences, in the fluent
// style the game's code is written in:
//
//     Tween::Move(transform, target, 0.4f).SetEase(Ease::InSine).OnComplete(Done);
//     Tween::Sequence()
//         .Append(Tween::Scale(t, 1.2f, 0.1f))
//         .Join(Tween::Rotate(t, {0, 90, 0}, 0.1f))
//         .AppendInterval(0.5f)
//         .AppendCallback(Done)
//         .SetLoops(-1, LoopType::Restart);
//
// Depends on the engine core only. Tweens live in the scene's TweenManager
// service and advance once per frame at Phase::Animation (after routines,
// before LateUpdate), by the scaled delta or, with SetUpdate(true), by the
// unscaled one.
//
// Surprises worth knowing:
// - A tween reads its start value when it first runs (after its delay, or when
//   its sequence reaches it), not when it is created; that is what makes
//   appended moves chain. From() is the exception: it applies at once.
// - A tween created during the tween pass (from a callback) first advances in
//   the next frame. A tween created earlier in the frame (Update, a routine)
//   advances in this one.
// - A tween whose target was destroyed (Scene::Destroy, even before the end of
//   the frame) is killed without running and without callbacks. Inside a
//   sequence such a child is dropped and the rest of the sequence plays on.
// - Handles are generation-checked: after a tween ended every call on its
//   handle is a harmless no-op and IsActive() is false. Killing a tween from
//   inside its own callback is safe; nothing of it runs afterwards.
// - Completing kills: a finished tween is gone, like one killed. A routine
//   waits for one with `while (tween.IsActive()) co_await NextFrame{};`.
//
// Adding targets (materials, images, texts, canvas groups, anchors) is a thin
// function over the accessor tweens, with the owner as the liveness target:
//
//     Tween Fade(Image& image, float alpha, float duration) {
//         return Tween::ToAlpha(image, [&image] { return image.color(); },
//                               [&image](Color c) { image.SetColor(c); }, alpha, duration);
//     }
//
// Section index: [SECTION] Ids and options, [SECTION] Handles,
// [SECTION] Tween, [SECTION] Sequence, [SECTION] TweenManager
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

class Scene;
class Transform;
class Sequence;
class TweenManager;

namespace detail {
class TweenCore;
class TweenPool;
// Names a tween in its manager: the slot and the generation it was given.
struct TweenHandle {
    std::uint32_t manager = 0;  // 0 is "no tween"
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};
}  // namespace detail

// [SECTION] Ids and options

// Restart jumps back to the start each loop, Yoyo plays back and forth, and
// Incremental adds the change again each loop (sequences treat it as Restart).
enum class LoopType { Restart, Yoyo, Incremental };

// Fast turns each Euler axis the shortest way (at most 180 degrees); with
// FastBeyond360 the angles are taken literally, so 720 spins twice.
enum class RotateMode { Fast, FastBeyond360 };

// What a tween answers to in Kill / IsTweening: an engine object (compared by
// instance id), a text or an integer. An object id and an integer id of the
// same number are different ids.
class TweenId {
public:
    enum class Kind { None, Object, Text, Number };

    TweenId() = default;
    TweenId(int number) : kind_(Kind::Number), number_(number) {}  // NOLINT: implicit by design
    TweenId(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}   // NOLINT
    TweenId(std::string_view text) : kind_(Kind::Text), text_(text) {}         // NOLINT
    TweenId(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}  // NOLINT
    TweenId(const Object& object)
        : kind_(Kind::Object), number_(object.GetInstanceID()) {}  // NOLINT
    TweenId(const Object* object) {                                // NOLINT
        if (object) *this = TweenId(*object);
    }

    Kind kind() const { return kind_; }
    bool IsNone() const { return kind_ == Kind::None; }
    friend bool operator==(const TweenId& a, const TweenId& b) {
        return a.kind_ == b.kind_ && a.number_ == b.number_ && a.text_ == b.text_;
    }

private:
    Kind kind_ = Kind::None;
    std::int64_t number_ = 0;
    std::string text_;
};

template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(T)>;

// [SECTION] Handles

// What every handle (Tween, Sequence) answers, whatever state its tween is in.
class TweenHandleBase {
public:
    // Still in its manager: waiting, playing or paused; false once killed or
    // complete, and for a default-constructed handle.
    bool IsActive() const;
    // Active and not paused (a tween in its start delay is playing).
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    // One loop, without the delay; 0 once the tween is gone.
    float Duration() const;
    // Seconds played across all loops, without the delay.
    float Elapsed() const;
    int CompletedLoops() const;

    // Stops the tween where it is; no completion callback (OnKill runs). A
    // nested tween is dropped from its sequence, which plays on.
    void Kill();
    // Jumps to the end (of the current loop when loops are endless), runs the
    // completion callbacks, then kills. Nested tweens follow their sequence.
    void Complete();

    const detail::TweenHandle& handle() const { return handle_; }

protected:
    TweenHandleBase() = default;
    explicit TweenHandleBase(detail::TweenHandle h) : handle_(h) {}
    detail::TweenCore* Core() const;

    void SetEaseImpl(Ease ease, float param, float period);
    void SetLoopsImpl(int loops, std::optional<LoopType> type);
    void SetDelayImpl(float seconds);
    void SetUpdateImpl(bool unscaled);
    void SetIdImpl(TweenId id);
    void SetTargetImpl(const Object& target);
    void SetRelativeImpl();
    void FromImpl(bool relative);
    void SetPausedImpl(bool paused);
    enum class Callback { Start, Update, StepComplete, Complete, Kill };
    void SetCallbackImpl(Callback which, std::function<void()> fn);

    detail::TweenHandle handle_;
};

// The fluent settings, returning the handle's own type so chains keep going.
// Settings made on an ended tween are ignored.
template <class Self>
class TweenSettings : public TweenHandleBase {
public:
    // The ease of each loop; back eases take an overshoot, elastic ones an
    // amplitude and a period.
    Self& SetEase(Ease ease) {
        SetEaseImpl(ease, -1, -1);
        return self();
    }
    Self& SetEase(Ease ease, float overshootOrAmplitude) {
        SetEaseImpl(ease, overshootOrAmplitude, -1);
        return self();
    }
    Self& SetEase(Ease ease, float amplitude, float period) {
        SetEaseImpl(ease, amplitude, period);
        return self();
    }
    // Total loops; -1 loops forever. Inside a sequence endless loops count as one.
    Self& SetLoops(int loops) {
        SetLoopsImpl(loops, std::nullopt);
        return self();
    }
    Self& SetLoops(int loops, LoopType type) {
        SetLoopsImpl(loops, type);
        return self();
    }
    // Seconds to wait before the first run; once, not per loop. Set before
    // adding a tween to a sequence, it shifts the tween's place on the timeline.
    Self& SetDelay(float seconds) {
        SetDelayImpl(seconds);
        return self();
    }
    // true: advance by unscaled time, so time scale 0 (pause menus) does not stop it.
    Self& SetUpdate(bool unscaled) {
        SetUpdateImpl(unscaled);
        return self();
    }
    Self& SetId(TweenId id) {
        SetIdImpl(std::move(id));
        return self();
    }
    // The object whose destruction kills the tween, and what KillTarget matches.
    Self& SetTarget(const Object& target) {
        SetTargetImpl(target);
        return self();
    }
    // The end value is an offset from the start value.
    Self& SetRelative() {
        SetRelativeImpl();
        return self();
    }
    // Plays from the given value to the current one; jumps to it at once.
    Self& From() {
        FromImpl(false);
        return self();
    }
    Self& From(bool relative) {
        FromImpl(relative);
        return self();
    }

    Self& Pause() {
        SetPausedImpl(true);
        return self();
    }
    Self& Play() {
        SetPausedImpl(false);
        return self();
    }

    // Callbacks run inside the tween pass. OnStart: first run after the delay.
    // OnUpdate: every frame it advances. OnStepComplete: each loop's end.
    // OnComplete: the last loop's end. OnKill: when a top-level tween goes, for
    // any reason but a destroyed target or the end of the scene. Nested tweens
    // get theirs as their sequence plays them (OnKill excepted).
    Self& OnStart(std::function<void()> fn) {
        SetCallbackImpl(Callback::Start, std::move(fn));
        return self();
    }
    Self& OnUpdate(std::function<void()> fn) {
        SetCallbackImpl(Callback::Update, std::move(fn));
        return self();
    }
    Self& OnStepComplete(std::function<void()> fn) {
        SetCallbackImpl(Callback::StepComplete, std::move(fn));
        return self();
    }
    Self& OnComplete(std::function<void()> fn) {
        SetCallbackImpl(Callback::Complete, std::move(fn));
        return self();
    }
    Self& OnKill(std::function<void()> fn) {
        SetCallbackImpl(Callback::Kill, std::move(fn));
        return self();
    }

protected:
    using TweenHandleBase::TweenHandleBase;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// [SECTION] Tween

// A handle to one tween, and the functions that make tweens. Creation goes to
// the manager of the target's scene (Scene::Current() when there is no
// target); with no scene at all it logs and returns an empty handle.
class Tween : public TweenSettings<Tween> {
public:
    Tween() = default;
    explicit Tween(detail::TweenHandle h) : TweenSettings(h) {}
    // The handle's own Kill/Complete/Pause/Play/IsPlaying next to the id-wide ones.
    using TweenHandleBase::Complete;
    using TweenHandleBase::IsPlaying;
    using TweenHandleBase::Kill;
    using TweenSettings::Pause;
    using TweenSettings::Play;

    // Accessor tweens: any float, Vec2, Vec3, Vec4 or Color through a getter
    // and a setter. With a target, the target's destruction kills the tween.
    template <class T>
    static Tween To(std::type_identity_t<Getter<T>> getter, std::type_identity_t<Setter<T>> setter,
                    T endValue, float duration) {
        return MakeValue(nullptr, std::move(getter), std::move(setter), Accepted(endValue),
                         duration);
    }
    template <class T>
    static Tween To(const Object& target, std::type_identity_t<Getter<T>> getter,
                    std::type_identity_t<Setter<T>> setter, T endValue, float duration) {
        return MakeValue(&target, std::move(getter), std::move(setter), Accepted(endValue),
                         duration);
    }
    // A rotation as Euler degrees, turning as RotateMode says.
    static Tween ToRotation(Getter<Quat> getter, Setter<Quat> setter, Vec3 endEuler, float duration,
                            RotateMode mode = RotateMode::Fast);
    static Tween ToRotation(const Object& target, Getter<Quat> getter, Setter<Quat> setter,
                            Vec3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
    // Only the alpha of a colour; the other channels are read fresh every frame.
    static Tween ToAlpha(Getter<Color> getter, Setter<Color> setter, float endAlpha,
                         float duration);
    static Tween ToAlpha(const Object& target, Getter<Color> getter, Setter<Color> setter,
                         float endAlpha, float duration);
    // A decaying swing around the current value that returns exactly to it:
    // `vibrato` swings per second (at least two in all), each swing back
    // reaching `elasticity` (0..1) of the swing out.
    static Tween Punch(const Object* target, Getter<Vec3> getter, Setter<Vec3> setter, Vec3 punch,
                       float duration, int vibrato = 10, float elasticity = 1);

    // Transforms (the transform is the target).
    static Tween Move(Transform& transform, Vec3 endValue, float duration);
    static Tween MoveX(Transform& transform, float endValue, float duration);
    static Tween MoveY(Transform& transform, float endValue, float duration);
    static Tween MoveZ(Transform& transform, float endValue, float duration);
    static Tween LocalMove(Transform& transform, Vec3 endValue, float duration);
    static Tween LocalMoveX(Transform& transform, float endValue, float duration);
    static Tween LocalMoveY(Transform& transform, float endValue, float duration);
    static Tween LocalMoveZ(Transform& transform, float endValue, float duration);
    static Tween Rotate(Transform& transform, Vec3 endEuler, float duration,
                        RotateMode mode = RotateMode::Fast);
    static Tween LocalRotate(Transform& transform, Vec3 endEuler, float duration,
                             RotateMode mode = RotateMode::Fast);
    static Tween Scale(Transform& transform, Vec3 endValue, float duration);
    static Tween Scale(Transform& transform, float endValue, float duration);
    // Punches of the local rotation (Euler degrees), position and scale.
    static Tween PunchRotation(Transform& transform, Vec3 punch, float duration, int vibrato = 10,
                               float elasticity = 1);
    static Tween PunchPosition(Transform& transform, Vec3 punch, float duration, int vibrato = 10,
                               float elasticity = 1);
    static Tween PunchScale(Transform& transform, Vec3 punch, float duration, int vibrato = 10,
                            float elasticity = 1);

    // An empty sequence in the current scene; see Sequence.
    static engine::Sequence Sequence();
    // Runs `callback` after `delay` seconds (a sequence with one callback).
    static Tween DelayedCall(float delay, std::function<void()> callback);

    // Queries and kills over the current scene's tweens (only top-level tweens
    // have ids that count; nested ones follow their sequence). They return how
    // many tweens they touched.
    static int Kill(const TweenId& id);
    // Tweens whose target is `target`, or whose target belongs to it (the
    // transform and components of a game object).
    static int KillTarget(const Object& target);
    static int KillAll();
    static int Complete(const TweenId& id);
    static int Pause(const TweenId& id);
    static int Play(const TweenId& id);
    static bool IsTweening(const TweenId& id);
    static bool IsPlaying(const TweenId& id);

private:
    template <class T>
    static T Accepted(T value) {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, Vec2> ||
                          std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
                          std::is_same_v<T, Color>,
                      "Tween::To animates float, Vec2, Vec3, Vec4 and Color");
        return value;
    }
    static Tween MakeValue(const Object* target, Getter<float> g, Setter<float> s, float end,
                           float d);
    static Tween MakeValue(const Object* target, Getter<Vec2> g, Setter<Vec2> s, Vec2 end, float d);
    static Tween MakeValue(const Object* target, Getter<Vec3> g, Setter<Vec3> s, Vec3 end, float d);
    static Tween MakeValue(const Object* target, Getter<Vec4> g, Setter<Vec4> s, Vec4 end, float d);
    static Tween MakeValue(const Object* target, Getter<Color> g, Setter<Color> s, Color end,
                           float d);
};

// [SECTION] Sequence

// A timeline of tweens and callbacks played as one tween: its delay, loops,
// ease (Linear unless set; it bends the whole timeline) and update type rule
// its children. Build it in the frame it is made: adding to a sequence that
// has started, or adding a tween that has started or is in another sequence,
// is refused with an error in the log.
class Sequence : public TweenSettings<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(detail::TweenHandle h) : TweenSettings(h) {}
    operator Tween() const { return Tween(handle_); }  // NOLINT: a sequence is a tween

    // At the end of the timeline.
    Sequence& Append(const TweenHandleBase& tween);
    // At the start of the tween, callback or interval added last (0 when
    // there is none), so a Join after an interval starts with the interval.
    Sequence& Join(const TweenHandleBase& tween);
    // At `seconds` from the start.
    Sequence& Insert(float seconds, const TweenHandleBase& tween);
    // At 0, moving everything else later by the tween's length.
    Sequence& Prepend(const TweenHandleBase& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float seconds, std::function<void()> callback);
};

// [SECTION] TweenManager

// The scene service that owns and advances tweens: scene.Service<TweenManager>().
// The Tween statics reach the current scene's manager; this is the same API
// for code that holds a particular scene.
class TweenManager {
public:
    explicit TweenManager(Scene& scene);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    Scene& scene() const { return *scene_; }

    // One tween pass: scaled tweens by `scaledDelta`, unscaled ones by
    // `unscaledDelta`. The scene's Animation hook calls it with its clock.
    void Update(float scaledDelta, float unscaledDelta);

    int Kill(const TweenId& id);
    int KillTarget(const Object& target);
    int KillAll();
    int Complete(const TweenId& id);
    int Pause(const TweenId& id);
    int Play(const TweenId& id);
    bool IsTweening(const TweenId& id) const;
    bool IsPlaying(const TweenId& id) const;
    // Top-level tweens still active (sequences count once).
    int ActiveCount() const;

    detail::TweenPool& pool() { return *pool_; }

private:
    Scene* scene_;
    std::unique_ptr<detail::TweenPool> pool_;
    int hook_ = 0;
};

}  // namespace engine
