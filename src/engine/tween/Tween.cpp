// The public face of tweens: handles, the functions that make tweens, and the
// sequence builder. Everything here resolves a handle and hands over to the
// records in detail/; an ended tween resolves to nothing and the call is a
// no-op.
//
// Section index: [SECTION] Handles, [SECTION] Accessor tweens,
// [SECTION] Transforms, [SECTION] Queries, [SECTION] Sequence
#include "engine/tween/Tween.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/detail/TweenCore.h"

namespace engine {

// [SECTION] Handles

detail::TweenCore* TweenHandleBase::Core() const {
    // Looked up afresh on each call and null once the tween has ended, so callers test the result
    // before using it.
    return detail::TweenPool::ResolveAny(handle_);
}

bool TweenHandleBase::IsActive() const {
    return Core() != nullptr;
}

// The pause flag is read from the root record, while SetPausedImpl writes the flag of the handle's
// own record. For a tween nested in a sequence, it is therefore the sequence's flag that counts
// here.
bool TweenHandleBase::IsPlaying() const {
    detail::TweenCore* c = Core();
    return c && !c->Root().paused;
}

float TweenHandleBase::Duration() const {
    detail::TweenCore* c = Core();
    return c ? c->duration : 0.0f;
}

// An ended tween reports 0, not its last position; IsActive tells it apart from one that has yet
// to move.
float TweenHandleBase::Elapsed() const {
    detail::TweenCore* c = Core();
    return c ? static_cast<float>(c->position) : 0.0f;
}

int TweenHandleBase::CompletedLoops() const {
    detail::TweenCore* c = Core();
    return c ? static_cast<int>(c->completedLoops) : 0;
}

void TweenHandleBase::Kill() {
    // The second argument tells the pool whether the tween stands on its own or is nested in a
    // sequence.
    if (detail::TweenCore* c = Core()) c->pool->Kill(*c, c->parent == nullptr);
}

void TweenHandleBase::Complete() {
    if (detail::TweenCore* c = Core()) c->pool->Complete(*c);
}

// Values are stored as given; easing::Evaluate is where negative ones turn into defaults.
void TweenHandleBase::SetEaseImpl(Ease ease, float param, float period) {
    if (detail::TweenCore* c = Core()) {
        c->ease = ease;
        c->easeParam = param;
        c->easePeriod = period;
    }
}

void TweenHandleBase::SetLoopsImpl(int loops, std::optional<LoopType> type) {
    if (detail::TweenCore* c = Core()) {
        // Any negative count becomes -1 and 0 becomes a single run: -5 gives -1, 0 gives 1, 3
        // stays 3.
        c->loops = loops < 0 ? -1 : std::max(1, loops);
        // Without a type, the loop type set earlier stays in force.
        if (type) c->loopType = *type;
    }
}

void TweenHandleBase::SetDelayImpl(float seconds) {
    // With 0 as the first argument, std::max returns 0 for NaN as well as for negative delays.
    // Swapping the arguments would let NaN through.
    if (detail::TweenCore* c = Core()) c->delay = std::max(0.0f, seconds);
}

void TweenHandleBase::SetUpdateImpl(bool unscaled) {
    if (detail::TweenCore* c = Core()) c->unscaled = unscaled;
}

void TweenHandleBase::SetIdImpl(TweenId id) {
    if (detail::TweenCore* c = Core()) c->id = std::move(id);
}

void TweenHandleBase::SetTargetImpl(const Object& target) {
    if (detail::TweenCore* c = Core()) c->SetTarget(target);
}

// Two separate refusals are logged: the tween has already started, or its kind does not support
// relative ends, which the record reports by returning false. In both cases the tween carries on
// as it was.
void TweenHandleBase::SetRelativeImpl() {
    detail::TweenCore* c = Core();
    if (!c) return;
    if (c->started)
        Log::Error("tween", "Tween: SetRelative has to come before the tween first runs");
    else if (!c->SetRelative())
        Log::Error("tween", "Tween: SetRelative only applies to value tweens");
}

void TweenHandleBase::FromImpl(bool relative) {
    detail::TweenCore* c = Core();
    if (!c) return;
    if (c->started)
        Log::Error("tween", "Tween: From has to come before the tween first runs");
    else if (!c->From(relative))
        Log::Error("tween", "Tween: From only applies to value tweens");
}

void TweenHandleBase::SetPausedImpl(bool paused) {
    if (detail::TweenCore* c = Core()) c->paused = paused;
}

// Each event holds one function, so setting it again replaces the earlier one instead of adding to
// it, and an empty function clears it.
void TweenHandleBase::SetCallbackImpl(Callback which, std::function<void()> fn) {
    detail::TweenCore* c = Core();
    if (!c) return;
    detail::TweenCallbacks& cb = c->Callbacks();
    switch (which) {
        case Callback::Start:
            cb.start = std::move(fn);
            break;
        case Callback::Update:
            cb.update = std::move(fn);
            break;
        case Callback::StepComplete:
            cb.stepComplete = std::move(fn);
            break;
        case Callback::Complete:
            cb.complete = std::move(fn);
            break;
        case Callback::Kill:
            cb.kill = std::move(fn);
            break;
    }
}

// [SECTION] Accessor tweens

namespace {

// Shared maker of the value tweens: checks the accessors, takes a record from the pool, fills it
// in and wraps its handle. On failure the caller gets a default-constructed Tween, so call chains
// need no check of their own.
template <class T>
Tween MakeValueTween(const Object* target, Getter<T> getter, Setter<T> setter, T end,
                     float duration, bool shortestEuler = false) {
    if (!getter || !setter) {
        Log::Error("tween", "Tween: an accessor tween needs both a getter and a setter");
        return Tween();
    }
    detail::TweenPool* pool = detail::PoolFor(target);
    // No pool means no record, and this function logs nothing about it.
    if (!pool) return Tween();
    auto& core = pool->Create<detail::ValueTween<T>>();
    core.getter = std::move(getter);
    core.setter = std::move(setter);
    core.endInput = end;
    core.duration = std::max(0.0f, duration);
    core.shortestEuler = shortestEuler;
    // Without a target the tween is bound to no object, so whatever the accessors capture has to
    // stay valid by the caller's own care.
    if (target) core.SetTarget(*target);
    return Tween(pool->HandleOf(core));
}

}  // namespace

Tween Tween::MakeValue(const Object* target, Getter<float> g, Setter<float> s, float end, float d) {
    return MakeValueTween(target, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeValue(const Object* target, Getter<Vec2> g, Setter<Vec2> s, Vec2 end, float d) {
    return MakeValueTween(target, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeValue(const Object* target, Getter<Vec3> g, Setter<Vec3> s, Vec3 end, float d) {
    return MakeValueTween(target, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeValue(const Object* target, Getter<Vec4> g, Setter<Vec4> s, Vec4 end, float d) {
    return MakeValueTween(target, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeValue(const Object* target, Getter<Color> g, Setter<Color> s, Color end, float d) {
    // Missing accessors have to be caught before wrapping. A lambda around an empty function is
    // not empty itself, so it would pass the check in MakeValueTween and fail only once called.
    // Passing nulls on lets that check log the error.
    if (!g || !s) return MakeValueTween<Vec4>(target, nullptr, nullptr, end.ToVec4(), d);
    // Colours are tweened as Vec4 and converted at each read and write, so they share the Vec4
    // record type.
    return MakeValueTween<Vec4>(
        target, [g = std::move(g)] { return g().ToVec4(); },
        [s = std::move(s)](Vec4 v) { s(Color::FromVec4(v)); }, end.ToVec4(), d);
}

// Tweens Euler angles instead of quaternions: the getter's rotation is converted to angles on
// reading, and each written value is converted back. Only RotateMode::Fast sets the shortestEuler
// flag; other modes pass the angles on without it. Missing accessors are handed on as nulls, for
// the same reason as with colours.
static Tween MakeRotation(const Object* target, Getter<Quat> g, Setter<Quat> s, Vec3 endEuler,
                          float duration, RotateMode mode) {
    if (!g || !s) return MakeValueTween<Vec3>(target, nullptr, nullptr, endEuler, duration);
    return MakeValueTween<Vec3>(
        target, [g = std::move(g)] { return math::ToEuler(g()); },
        [s = std::move(s)](Vec3 euler) { s(math::Euler(euler)); }, endEuler, duration,
        mode == RotateMode::Fast);
}

Tween Tween::ToRotation(Getter<Quat> getter, Setter<Quat> setter, Vec3 endEuler, float duration,
                        RotateMode mode) {
    // A null target leaves the tween unbound; the overload below binds it to an object.
    return MakeRotation(nullptr, std::move(getter), std::move(setter), endEuler, duration, mode);
}

Tween Tween::ToRotation(const Object& target, Getter<Quat> getter, Setter<Quat> setter,
                        Vec3 endEuler, float duration, RotateMode mode) {
    return MakeRotation(&target, std::move(getter), std::move(setter), endEuler, duration, mode);
}

// Tweens a single float and leaves red, green and blue to whoever else sets them. Both lambdas
// need the getter, so it is copied into each; moving it into one would leave the other without it.
static Tween MakeAlpha(const Object* target, Getter<Color> g, Setter<Color> s, float endAlpha,
                       float duration) {
    if (!g || !s) return MakeValueTween<float>(target, nullptr, nullptr, endAlpha, duration);
    return MakeValueTween<float>(
        target, [g] { return g().a; },
        [g, s](float a) {
            // Reading the colour again at each write keeps changes made to the other channels
            // while the tween runs.
            Color c = g();
            c.a = a;
            s(c);
        },
        endAlpha, duration);
}

Tween Tween::ToAlpha(Getter<Color> getter, Setter<Color> setter, float endAlpha, float duration) {
    return MakeAlpha(nullptr, std::move(getter), std::move(setter), endAlpha, duration);
}

Tween Tween::ToAlpha(const Object& target, Getter<Color> getter, Setter<Color> setter,
                     float endAlpha, float duration) {
    return MakeAlpha(&target, std::move(getter), std::move(setter), endAlpha, duration);
}

// Serves two kinds of punch with one record type: a Vec3 pair for positions and scales, or a Quat
// pair for rotations. The callers here fill one pair and leave the other null.
static Tween MakePunch(const Object* target, Getter<Vec3> g, Setter<Vec3> s, Getter<Quat> rg,
                       Setter<Quat> rs, Vec3 punch, float duration, int vibrato, float elasticity) {
    // One complete pair is enough; a getter from one and a setter from the other do not count.
    if (!((g && s) || (rg && rs))) {
        Log::Error("tween", "Tween: an accessor tween needs both a getter and a setter");
        return Tween();
    }
    detail::TweenPool* pool = detail::PoolFor(target);
    if (!pool) return Tween();
    auto& core = pool->Create<detail::PunchTween>();
    core.getter = std::move(g);
    core.setter = std::move(s);
    core.rotationGetter = std::move(rg);
    core.rotationSetter = std::move(rs);
    core.punch = punch;
    core.duration = std::max(0.0f, duration);
    // Out-of-range settings are pulled in, not rejected: a vibrato of -3 becomes 0 and an
    // elasticity of 2 becomes 1.
    core.vibrato = std::max(0, vibrato);
    core.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    if (target) core.SetTarget(*target);
    return Tween(pool->HandleOf(core));
}

Tween Tween::Punch(const Object* target, Getter<Vec3> getter, Setter<Vec3> setter, Vec3 punch,
                   float duration, int vibrato, float elasticity) {
    return MakePunch(target, std::move(getter), std::move(setter), nullptr, nullptr, punch,
                     duration, vibrato, elasticity);
}

// [SECTION] Transforms
// The lambdas hold the transform by pointer: the transform is the target, so
// the tween is killed before it could run on a destroyed one.

Tween Tween::Move(Transform& transform, Vec3 endValue, float duration) {
    Transform* t = &transform;
    return To<Vec3>(
        transform, [t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, endValue,
        duration);
}

Tween Tween::LocalMove(Transform& transform, Vec3 endValue, float duration) {
    Transform* t = &transform;
    return To<Vec3>(
        transform, [t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); },
        endValue, duration);
}

namespace {
// Tweens one component of the position. Each write reads the whole position first and replaces
// only its own axis, so tweens on different axes can run together: if a MoveY has brought y to 1,
// a MoveX writing 2 produces (2, 1, z).
Tween MoveAxis(Transform& transform, int axis, bool local, float endValue, float duration) {
    Transform* t = &transform;
    // Captured by value in both lambdas, so they read the same space that the setter writes to.
    auto read = [t, local] { return local ? t->localPosition() : t->position(); };
    return Tween::To<float>(
        transform, [read, axis] { return read()[axis]; },
        [t, read, axis, local](float v) {
            Vec3 p = read();
            p[axis] = v;
            if (local)
                t->SetLocalPosition(p);
            else
                t->SetPosition(p);
        },
        endValue, duration);
}
}  // namespace

Tween Tween::MoveX(Transform& t, float endValue, float duration) {
    // Axis 0, 1 or 2 indexes x, y or z; the flag after it chooses local over world space.
    return MoveAxis(t, 0, false, endValue, duration);
}
Tween Tween::MoveY(Transform& t, float endValue, float duration) {
    return MoveAxis(t, 1, false, endValue, duration);
}
Tween Tween::MoveZ(Transform& t, float endValue, float duration) {
    return MoveAxis(t, 2, false, endValue, duration);
}
Tween Tween::LocalMoveX(Transform& t, float endValue, float duration) {
    return MoveAxis(t, 0, true, endValue, duration);
}
Tween Tween::LocalMoveY(Transform& t, float endValue, float duration) {
    return MoveAxis(t, 1, true, endValue, duration);
}
Tween Tween::LocalMoveZ(Transform& t, float endValue, float duration) {
    return MoveAxis(t, 2, true, endValue, duration);
}

Tween Tween::Rotate(Transform& transform, Vec3 endEuler, float duration, RotateMode mode) {
    Transform* t = &transform;
    // Goes through the overload that takes a target, so the transform also owns the tween's
    // lifetime.
    return ToRotation(
        transform, [t] { return t->rotation(); }, [t](Quat q) { t->SetRotation(q); }, endEuler,
        duration, mode);
}

Tween Tween::LocalRotate(Transform& transform, Vec3 endEuler, float duration, RotateMode mode) {
    Transform* t = &transform;
    return ToRotation(
        transform, [t] { return t->localRotation(); }, [t](Quat q) { t->SetLocalRotation(q); },
        endEuler, duration, mode);
}

Tween Tween::Scale(Transform& transform, Vec3 endValue, float duration) {
    Transform* t = &transform;
    return To<Vec3>(
        transform, [t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, endValue,
        duration);
}

Tween Tween::Scale(Transform& transform, float endValue, float duration) {
    // Spreads the number over the three axes: 2 becomes (2, 2, 2).
    return Scale(transform, Vec3{endValue}, duration);
}

Tween Tween::PunchRotation(Transform& transform, Vec3 punch, float duration, int vibrato,
                           float elasticity) {
    Transform* t = &transform;
    // Calls MakePunch directly because Punch accepts only Vec3 accessors. The two nulls leave the
    // vector pair empty, so the rotation pair is the one that satisfies the check.
    return MakePunch(
        &transform, nullptr, nullptr, [t] { return t->localRotation(); },
        [t](Quat q) { t->SetLocalRotation(q); }, punch, duration, vibrato, elasticity);
}

Tween Tween::PunchPosition(Transform& transform, Vec3 punch, float duration, int vibrato,
                           float elasticity) {
    Transform* t = &transform;
    // Works on the local position, so an object under a moving parent still travels with it during
    // the punch.
    return Punch(
        &transform, [t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); },
        punch, duration, vibrato, elasticity);
}

Tween Tween::PunchScale(Transform& transform, Vec3 punch, float duration, int vibrato,
                        float elasticity) {
    Transform* t = &transform;
    return Punch(
        &transform, [t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, punch,
        duration, vibrato, elasticity);
}

// A sequence starts out empty and without a target; its length comes from what is added later. If
// there is no pool, the result is an empty handle, and builder calls on it change nothing.
engine::Sequence Tween::Sequence() {
    detail::TweenPool* pool = detail::PoolFor(nullptr);
    if (!pool) return engine::Sequence();
    auto& core = pool->Create<detail::SequenceCore>();
    return engine::Sequence(pool->HandleOf(core));
}

Tween Tween::DelayedCall(float delay, std::function<void()> callback) {
    // A sequence with one gap and a callback at its end: a delay of 2 gives a length of 2 with the
    // callback at 2. A negative delay counts as 0. The handle is returned by value, so the
    // temporary builder can go away.
    return Tween::Sequence().AppendInterval(delay).AppendCallback(std::move(callback));
}

// [SECTION] Queries

namespace {
// Uses FindService, not Service, and accepts null, so the queries below work without a current
// scene or manager. They then report 0 or false. Only tweens of the current scene's manager are
// reached.
TweenManager* CurrentManager() {
    Scene* scene = Scene::Current();
    return scene ? scene->FindService<TweenManager>() : nullptr;
}
}  // namespace

int Tween::Kill(const TweenId& id) {
    TweenManager* m = CurrentManager();
    // The count comes from the manager; 0 can mean no match as well as no manager.
    return m ? m->Kill(id) : 0;
}
int Tween::KillTarget(const Object& target) {
    TweenManager* m = CurrentManager();
    return m ? m->KillTarget(target) : 0;
}
int Tween::KillAll() {
    TweenManager* m = CurrentManager();
    return m ? m->KillAll() : 0;
}
int Tween::Complete(const TweenId& id) {
    TweenManager* m = CurrentManager();
    return m ? m->Complete(id) : 0;
}
int Tween::Pause(const TweenId& id) {
    TweenManager* m = CurrentManager();
    return m ? m->Pause(id) : 0;
}
int Tween::Play(const TweenId& id) {
    TweenManager* m = CurrentManager();
    return m ? m->Play(id) : 0;
}
bool Tween::IsTweening(const TweenId& id) {
    TweenManager* m = CurrentManager();
    return m && m->IsTweening(id);
}
bool Tween::IsPlaying(const TweenId& id) {
    TweenManager* m = CurrentManager();
    return m && m->IsPlaying(id);
}

// [SECTION] Sequence

namespace {

// Gatekeeper of the builder methods: gives the record only while the sequence can still be
// changed. A dead handle or one to another kind of tween yields null silently, while a started
// sequence is also logged.
detail::SequenceCore* Editable(const detail::TweenHandle& handle) {
    detail::TweenCore* c = detail::TweenPool::ResolveAny(handle);
    if (!c || !c->IsSequence()) return nullptr;
    if (c->started) {
        Log::Error("tween",
                   "Sequence: cannot add to a sequence that has already started; build it in the "
                   "frame it is made");
        return nullptr;
    }
    // The cast relies on the IsSequence check above.
    return static_cast<detail::SequenceCore*>(c);
}

// Unlike a dead sequence handle, a dead child is logged, since the sequence would otherwise lack a
// part without any sign of it.
detail::TweenCore* Child(const TweenHandleBase& tween) {
    detail::TweenCore* c = detail::TweenPool::ResolveAny(tween.handle());
    if (!c) Log::Error("tween", "Sequence: cannot add a tween that has ended or was never made");
    return c;
}

// Common path of Append, Join, Insert and Prepend, which differ only in the start time and the
// shift flag. The start is passed as a function because it may depend on the record, which is
// known only after the handle has been resolved. A plain function pointer means the lambdas cannot
// capture, so Insert hands its time over through `seconds`.
void NestAt(const detail::TweenHandle& sequence, const TweenHandleBase& tween,
            float (*where)(const detail::SequenceCore&, float), float seconds, bool shift) {
    // The sequence is checked before the child, so a refused call leaves the child tween
    // untouched.
    detail::SequenceCore* s = Editable(sequence);
    if (!s) return;
    detail::TweenCore* c = Child(tween);
    if (!c) return;
    // The start is worked out before Nest runs, so Append sees the length without the new child.
    s->pool->Nest(*s, *c, where(*s, seconds), shift);
}

}  // namespace

Sequence& Sequence::Append(const TweenHandleBase& tween) {
    // Starts at the current end: after 2 seconds of content the new tween begins at 2.
    NestAt(
        handle_, tween, [](const detail::SequenceCore& s, float) { return s.duration; }, 0, false);
    return *this;
}

Sequence& Sequence::Join(const TweenHandleBase& tween) {
    // Starts together with whatever was added last, not at the end. After an interval of 1
    // appended to a length of 2, a joined tween begins at 2, alongside the gap.
    NestAt(
        handle_, tween, [](const detail::SequenceCore& s, float) { return s.lastInsertTime; }, 0,
        false);
    return *this;
}

Sequence& Sequence::Insert(float seconds, const TweenHandleBase& tween) {
    NestAt(
        handle_, tween, [](const detail::SequenceCore&, float at) { return at; }, seconds, false);
    return *this;
}

Sequence& Sequence::Prepend(const TweenHandleBase& tween) {
    // Inserts at 0 with the shift flag set, the only caller here to do so.
    NestAt(
        handle_, tween, [](const detail::SequenceCore&, float) { return 0.0f; }, 0, true);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (detail::SequenceCore* s = Editable(handle_)) {
        // Must be set before the duration grows, because it marks where the gap begins. With the
        // lines swapped, a following Join would start after the gap.
        s->lastInsertTime = s->duration;
        s->duration += std::max(0.0f, seconds);
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    detail::SequenceCore* s = Editable(handle_);
    if (!s) return *this;
    seconds = std::max(0.0f, seconds);
    // Start and end move by the same amount, so each item keeps its length: with an interval of 1,
    // an item at 0 to 2 moves to 1 to 3.
    for (detail::SequenceItem& it : s->items) {
        it.start += seconds;
        it.end += seconds;
    }
    s->duration += seconds;
    // The gap is now the latest addition and begins at 0, so a following Join starts there, ahead
    // of the shifted items.
    s->lastInsertTime = 0;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    // The record is needed here for its duration, though InsertCallback checks again. A started
    // sequence returns before that second check, so the error is logged once.
    if (detail::SequenceCore* s = Editable(handle_))
        return InsertCallback(s->duration, std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float seconds, std::function<void()> callback) {
    detail::SequenceCore* s = Editable(handle_);
    if (!s) return *this;
    detail::SequenceItem item;
    item.callback = std::move(callback);
    // A callback is an item of zero length, with start and end at the same moment; negative times
    // become 0.
    item.start = item.end = std::max(0.0f, seconds);
    // A callback past the end stretches the sequence: at 5 in a length of 2, the length becomes 5.
    // One inside leaves it as it is.
    s->duration = std::max(s->duration, item.start);
    s->lastInsertTime = item.start;
    // Added in the order of the calls, not of time: callbacks inserted at 5 and then at 1 are
    // pushed in that order.
    s->items.push_back(std::move(item));
    return *this;
}

}  // namespace engine
