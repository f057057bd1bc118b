// The pool of a manager: slots with generations, the active list in creation
// order, the per-frame pass and the sweep that frees killed tweens.
//
// Handles reach pools through a process-wide list indexed by serial; a pool
// clears its entry when its scene goes, so a handle kept past its scene reads
// as ended instead of dangling.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/detail/TweenCore.h"

namespace engine::detail {
namespace {

// A function-local static exists from its first use, whatever the order of static initialization.
// Entries are nulled but not erased, so a serial stays a valid index.
std::vector<TweenPool*>& Registry() {
    static std::vector<TweenPool*> pools;
    return pools;
}

}  // namespace

TweenPool::TweenPool(Scene& scene, TweenManager& manager) : scene_(&scene), manager_(&manager) {
    Registry().push_back(this);
    // The serial is the index plus one: the first pool gets 1, which leaves 0 to mean no pool in
    // ResolveAny.
    serial_ = static_cast<std::uint32_t>(Registry().size());
}

// The records go without callbacks: the scene and its objects are ending.
TweenPool::~TweenPool() {
    // Erasing the entry would shift the later pools and make their serials name the wrong one.
    Registry()[serial_ - 1] = nullptr;
}

// Takes ownership and reuses the last freed slot, if there is one. The slot keeps its generation:
// a tween at slot 4, generation 7 leaves generation 8 behind when killed, so the next one there
// gets the handle (4, 8) and the old (4, 7) no longer resolves.
void TweenPool::Adopt(std::unique_ptr<TweenCore> core) {
    core->pool = this;
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    core->slot = index;
    // The raw pointer has to be taken before the move below empties `core`.
    active_.push_back(core.get());
    slots_[index].core = std::move(core);
}

TweenHandle TweenPool::HandleOf(const TweenCore& core) const {
    return {serial_, core.slot, slots_[core.slot].generation};
}

TweenCore* TweenPool::Resolve(const TweenHandle& h) const {
    // Kill raises the generation at once, so old handles fail here even while the record still
    // waits for the sweep.
    if (h.slot >= slots_.size() || slots_[h.slot].generation != h.generation) return nullptr;
    TweenCore* c = slots_[h.slot].core.get();
    return c && !c->killed ? c : nullptr;
}

TweenCore* TweenPool::ResolveAny(const TweenHandle& h) {
    auto& pools = Registry();
    if (h.manager == 0 || h.manager > pools.size() || !pools[h.manager - 1]) return nullptr;
    return pools[h.manager - 1]->Resolve(h);
}

// [SECTION] Pass

void TweenPool::Update(float scaledDelta, float unscaledDelta) {
    if (updating_) return;  // a callback stepping the scene again
    // Drops what was killed or nested since the last pass. Within the pass Kill only marks, so no
    // record is freed under the loop.
    Sweep();
    updating_ = true;
    // Tweens made by callbacks during the pass wait for the next frame.
    const std::size_t n = active_.size();
    // By index, as a callback may adopt a tween and make the vector reallocate. The cores live on
    // the heap and do not move.
    for (std::size_t i = 0; i < n; ++i) {
        TweenCore* c = active_[i];
        // Killed earlier in this pass, or nested and therefore driven by its sequence.
        if (c->killed || c->parent) continue;
        Advance(*c, c->unscaled ? unscaledDelta : scaledDelta);
    }
    updating_ = false;
    Sweep();
}

// Moves one top-level tween by a frame: target check, pause, what is left of the delay, then the
// position.
void TweenPool::Advance(TweenCore& core, double delta) {
    // Before the pause check, so a paused tween on a destroyed object goes too.
    if (core.TargetGone()) {
        Kill(core, false);
        return;
    }
    if (core.paused) return;
    if (core.loops < 0 && core.duration <= 0) {
        Log::Warning("tween", "Tween: endless loops on a tween that lasts 0 s; it plays once");
        // Rewriting the count also keeps the warning from repeating every frame.
        core.loops = 1;
    }
    // A negative delta counts as no time, so a tween does not run backwards.
    double step = std::max(0.0, delta);
    if (core.delayElapsed + kTimeEpsilon < core.delay) {
        core.delayElapsed += step;
        if (core.delayElapsed + kTimeEpsilon < core.delay) return;
        // Time beyond the delay goes into the tween. With a delay of 0.5, 0.48 elapsed and a step
        // of 0.05, the delay ends and the tween starts 0.03 in. The epsilon keeps a rounding
        // remainder from costing one more frame.
        step = std::max(0.0, core.delayElapsed - core.delay);
        core.delayElapsed = core.delay;
    }
    if (!core.Goto(core.position + step, false)) return;
    if (core.completed) Kill(core, true);
}

// Only marks the tween; the memory stays until Sweep, so callers further up the stack may still
// read `core`. A second call does nothing.
void TweenPool::Kill(TweenCore& core, bool notify) {
    if (core.killed) return;
    core.killed = true;
    needsSweep_ = true;
    ++slots_[core.slot].generation;  // every handle to it is stale from now on
    // Nested tweens go with their sequence, without their own kill callbacks.
    if (core.IsSequence())
        for (SequenceItem& it : static_cast<SequenceCore&>(core).items)
            if (it.tween) Kill(*it.tween, false);
    if (notify && core.callbacks && core.callbacks->kill) {
        // Runs a copy, so the callback may replace or drop the stored one while it executes.
        std::function<void()> fn = core.callbacks->kill;
        fn();
    }
}

void TweenPool::Complete(TweenCore& core) {
    // A nested tween is left to its sequence, and `completing` stops a callback run by Goto from
    // entering here again.
    if (core.killed || core.parent || core.completing) return;
    if (core.TargetGone()) return Kill(core, false);
    core.completing = true;
    if (core.loops < 0) {
        // Endless: finish the loop it is in.
        core.loops =
            core.duration > 0 ? static_cast<int>(std::floor(core.position / core.duration)) + 1 : 1;
    }
    // Counts the delay as spent, so a tween still waiting completes at once.
    core.delayElapsed = core.delay;
    const bool alive = core.Goto(core.FullDuration(), false);
    core.completing = false;
    if (alive) Kill(core, true);
}

void TweenPool::Sweep() {
    if (!needsSweep_) return;
    needsSweep_ = false;
    std::vector<TweenCore*> dead;
    std::erase_if(active_, [&](TweenCore* c) {
        // A killed nested tween leaves the list but is not freed, as its sequence still points to
        // it; Free reaches it through the sequence.
        if (c->killed && !c->parent) dead.push_back(c);
        return c->killed || c->parent != nullptr;
    });
    // Freed only after the list is filtered, so it holds no pointer to a freed core.
    for (TweenCore* c : dead) Free(*c);
}

// Nested tweens go first, since the items that name them are destroyed with the sequence.
void TweenPool::Free(TweenCore& core) {
    if (core.IsSequence())
        for (SequenceItem& it : static_cast<SequenceCore&>(core).items)
            if (it.tween) Free(*it.tween);
    // Copied out because `core` is gone after the reset.
    const std::uint32_t index = core.slot;
    slots_[index].core.reset();
    free_.push_back(index);
}

// [SECTION] Sequences

void TweenPool::Nest(SequenceCore& sequence, TweenCore& child, float at, bool shiftOthers) {
    // All refusals come before the first write, so a refused child is unchanged and stays a tween
    // of its own.
    auto refuse = [](const char* why) { Log::Error("tween", "Sequence: {0}", why); };
    if (sequence.started)
        return refuse(
            "cannot add to a sequence that has already started; build it in the frame it is made");
    // Nesting an ancestor would close a loop in the tree that Free walks.
    for (TweenCore* p = &sequence; p; p = p->parent)
        if (p == &child) return refuse("cannot add a sequence to itself or to one nested in it");
    // Free looks up a nested tween's slot in this pool, so both must share it.
    if (child.pool != this) return refuse("cannot add a tween of another scene");
    if (child.started || child.delayElapsed > 0 || child.parent)
        return refuse("cannot add a tween that has already started or is in another sequence");
    // The placement below needs a finite length.
    if (child.loops < 0) {
        Log::Warning("tween", "Sequence: endless loops inside a sequence play once");
        child.loops = 1;
    }
    // The delay takes up room in the sequence. A child with delay 0.5 and full duration 2 placed
    // at 1 has length 2.5, starts at 1.5 and ends at 3.5.
    const float length = child.delay + static_cast<float>(child.FullDuration());
    // Inserting in front: what is already there moves back by the whole length, so a 3 s sequence
    // given a 2.5 s child lasts 5.5 s.
    if (shiftOthers) {
        for (SequenceItem& it : sequence.items) {
            it.start += length;
            it.end += length;
        }
        sequence.duration += length;
    }
    at = std::max(0.0f, at);
    SequenceItem item;
    item.tween = &child;
    item.start = at + child.delay;
    item.end = item.start + static_cast<float>(child.FullDuration());
    // Items stay in the order they were added, not sorted by start.
    sequence.items.push_back(std::move(item));
    sequence.duration = std::max(sequence.duration, at + length);
    sequence.lastInsertTime = shiftOthers ? 0.0f : at;
    child.parent = &sequence;
    needsSweep_ = true;  // out of the active list
}

// [SECTION] Where tweens go

TweenPool* PoolFor(const Object* target) {
    // A null target, or an object that is none of the three kinds below, falls through to the
    // current scene.
    Scene* scene = nullptr;
    if (auto* go = dynamic_cast<const GameObject*>(target))
        scene = &go->scene();
    else if (auto* t = dynamic_cast<const Transform*>(target))
        scene = &t->gameObject().scene();
    else if (auto* c = dynamic_cast<const Component*>(target))
        scene = &c->scene();
    if (!scene) scene = Scene::Current();
    // Callers must be ready for a null pool.
    if (!scene) {
        Log::Error("tween", "Tween: there is no scene to run tweens in; create a Scene first");
        return nullptr;
    }
    return &scene->Service<TweenManager>().pool();
}

}  // namespace engine::detail

namespace engine {

// [SECTION] TweenManager

TweenManager::TweenManager(Scene& scene)
    : scene_(&scene), pool_(std::make_unique<detail::TweenPool>(scene, *this)) {
    // The hook captures `this`, so the destructor has to remove it.
    hook_ = scene.AddHook(Phase::Animation, [this] {
        const Clock& clock = scene_->clock();
        Update(clock.deltaTime, clock.unscaledDeltaTime);
    });
}

TweenManager::~TweenManager() {
    scene_->RemoveHook(hook_);
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    pool_->Update(scaledDelta, unscaledDelta);
}

int TweenManager::Kill(const TweenId& id) {
    // Refused up front, so that an empty id cannot fall on tweens that were given none.
    if (id.IsNone()) return 0;
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) {
        if (!(c.id == id)) return false;
        pool_->Kill(c, true);
        return true;
    });
}

// Reaches nested tweens too. Passing a GameObject also matches tweens on its components; passing a
// component matches that component alone.
int TweenManager::KillTarget(const Object& target) {
    const auto* go = dynamic_cast<const GameObject*>(&target);
    return pool_->ForEachCore([&](detail::TweenCore& c) {
        if (!c.hasLiveness) return false;
        const Object* t = c.target.Get();
        bool match = t == &target || c.liveness.Get() == &target;
        if (!match && go && t)
            if (auto* comp = dynamic_cast<const Component*>(t)) match = &comp->gameObject() == go;
        if (!match) return false;
        // A nested one is dropped from its sequence, which plays on.
        pool_->Kill(c, c.parent == nullptr);
        return true;
    });
}

int TweenManager::KillAll() {
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) {
        pool_->Kill(c, true);
        return true;
    });
}

int TweenManager::Complete(const TweenId& id) {
    if (id.IsNone()) return 0;
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) {
        if (!(c.id == id)) return false;
        pool_->Complete(c);
        return true;
    });
}

// Counts only the tweens it changed, so pausing twice returns 0 the second time. Play counts the
// same way.
int TweenManager::Pause(const TweenId& id) {
    if (id.IsNone()) return 0;
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) {
        if (!(c.id == id) || c.paused) return false;
        c.paused = true;
        return true;
    });
}

int TweenManager::Play(const TweenId& id) {
    if (id.IsNone()) return 0;
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) {
        if (!(c.id == id) || !c.paused) return false;
        c.paused = false;
        return true;
    });
}

bool TweenManager::IsTweening(const TweenId& id) const {
    if (id.IsNone()) return false;
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) { return c.id == id; }) > 0;
}

bool TweenManager::IsPlaying(const TweenId& id) const {
    if (id.IsNone()) return false;
    return pool_->ForEachTopLevel([&](detail::TweenCore& c) { return c.id == id && !c.paused; }) >
           0;
}

// A sequence counts once, however many tweens it holds; paused ones count as well.
int TweenManager::ActiveCount() const {
    return pool_->ForEachTopLevel([](detail::TweenCore&) { return true; });
}

}  // namespace engine
