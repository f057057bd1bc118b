// The frame dispatcher; the order is documented in Scene.h.
//
// [SECTION] Current scene and clocks
// [SECTION] Objects
// [SECTION] Activation and wake-up
// [SECTION] Routines
// [SECTION] Frame
// [SECTION] Destruction
#include "engine/core/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace engine {

// [SECTION] Current scene and clocks

namespace {
// Takes a scene's objects through their life, from creation and wake-up through the per-frame
// passes to destruction. AttachComponent gives each new component a rising order number and files
// it in the lists that the later steps walk, so creation order decides who runs first. Wake calls
// the first hooks and queues the component for RunStarts, and the passes in Step skip it until it
// has started. Destroy only marks and queues; ProcessDestroyed calls the last hooks, unlinks the
// raw pointers and then frees. Step makes its scene current while it runs, because Time and the
// routine waits read their clock through gCurrent.
Scene* gCurrent = nullptr;
// Absorbs rounding in summed frame times. Fifty steps of 0.02f add up to about 0.99999998, so a
// one-second wait begun at time 0 would miss frame 50 without this margin.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

Scene* Scene::Current() { return gCurrent; }

namespace detail {
double RoutineScaledNow() { return gCurrent ? gCurrent->clock().time : 0; }
double RoutineRealNow() { return gCurrent ? gCurrent->clock().realtime : 0; }
std::int64_t RoutineFrameNow() { return gCurrent ? gCurrent->clock().frameCount : 0; }
}  // namespace detail

// Falls back to a default clock when there is no current scene, so the Time readers below need no
// null check of their own.
static const Clock& C() {
    static Clock none;
    return gCurrent ? gCurrent->clock() : none;
}
// Inside a fixed step this returns the fixed step length, so code shared by Update and FixedUpdate
// can use deltaTime in both.
float Time::deltaTime() { return C().inFixedStep ? C().fixedDeltaTime : C().deltaTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return C().fixedDeltaTime; }
float Time::timeScale() { return C().timeScale; }
// Negative scales become 0, which halts scaled time while the unscaled clocks go on. Step has
// already computed this frame's deltaTime from the old scale, so a change made during a frame
// shows from the next one.
void Time::SetTimeScale(float scale) {
    if (gCurrent) gCurrent->clock().timeScale = std::max(0.0f, scale);
}
float Time::time() { return static_cast<float>(C().inFixedStep ? C().fixedTime : C().time); }
float Time::unscaledTime() { return static_cast<float>(C().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(C().realtime); }
std::int64_t Time::frameCount() { return C().frameCount; }
double Time::timeAsDouble() { return C().time; }
double Time::unscaledTimeAsDouble() { return C().unscaledTime; }

// The former current scene is saved before gCurrent is overwritten, for the destructor to restore.
// The templates root is switched off while still empty, so whatever is put under it later finds an
// inactive parent.
Scene::Scene() : previousCurrent_(gCurrent) {
    gCurrent = this;
    templates_ = &CreateGameObject("[Templates]");
    templates_->SetActive(false);
}

// Objects go first, so their OnDisable and OnDestroy can still reach the services and this scene's
// clock. tearingDown_ must be set before the loop, or Destroy would refuse the templates root.
// Destroying the roots is enough, since marking covers their subtrees.
Scene::~Scene() {
    tearingDown_ = true;
    gCurrent = this;
    for (auto& go : objects_)
        if (!go->transform().parent()) Destroy(*go);
    ProcessDestroyed();
    // The entries hold bare handles taken out of their Routine owners, so clearing the vector
    // would not free the coroutine frames left here.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    while (!services_.empty()) services_.pop_back();
    ClearClassEvents();
    gCurrent = previousCurrent_ == this ? nullptr : previousCurrent_;
}

// [SECTION] Objects

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    // Objects are held by unique_ptr, so this reference stays valid when objects_ grows.
    GameObject& go = *objects_.back();
    if (parent) go.transform().SetParent(parent, false);
    return go;
}

// Copies one object, then its components, then its children, recording each original and its copy
// in remap. Refs in the copies may still point at the originals on return, so the caller must run
// RemapRefs once the whole tree exists: a Ref may name an object cloned later. Call it only inside
// an awake batch, or AttachComponent would run Awake before that.
GameObject& Scene::CloneTree(const GameObject& from, Transform* parent, RefRemap& remap,
                             std::vector<GameObject*>& created) {
    objects_.push_back(std::make_unique<GameObject>(*this, from.name));
    GameObject& go = *objects_.back();
    go.tag = from.tag;
    go.layer = from.layer;
    go.activeSelf_ = from.activeSelf_;
    Transform& t = go.transform();
    t.localPosition_ = from.transform().localPosition_;
    t.localRotation_ = from.transform().localRotation_;
    t.localScale_ = from.transform().localScale_;
    if (parent) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
    }
    // The pose, parent and active flag were written straight into the fields, so the state derived
    // from them is refreshed by hand, before any component is attached.
    t.Invalidate();
    go.RefreshActiveInHierarchy();
    remap.Add(&from, &go);
    remap.Add(&from.transform(), &t);
    created.push_back(&go);
    for (auto& c : from.components()) {
        if (c->IsDestroyed()) continue;
        std::unique_ptr<Component> copy = c->Clone();
        remap.Add(c.get(), copy.get());
        AttachComponent(go, std::move(copy));
    }
    for (Transform* child : from.transform().children()) {
        if (child->gameObject().IsDestroyed()) continue;
        CloneTree(child->gameObject(), &t, remap, created);
    }
    return go;
}

// The batch holds back every Awake until the references are remapped. When the caller has a batch
// of its own open, the returned copy has not been woken yet.
GameObject& Scene::Instantiate(const GameObject& original, Transform* parent) {
    RefRemap remap;
    std::vector<GameObject*> created;
    BeginAwakeBatch();
    GameObject& copy = CloneTree(original, parent, remap, created);
    for (GameObject* go : created)
        for (auto& c : go->components_) c->RemapRefs(remap);
    EndAwakeBatch();
    return copy;
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                               Transform* parent) {
    RefRemap remap;
    std::vector<GameObject*> created;
    BeginAwakeBatch();
    GameObject& copy = CloneTree(original, parent, remap, created);
    // Placed before the batch ends, so Awake and OnEnable already see the final pose.
    copy.transform().SetPositionAndRotation(position, rotation);
    for (GameObject* go : created)
        for (auto& c : go->components_) c->RemapRefs(remap);
    EndAwakeBatch();
    return copy;
}

// Splits at the first slash: "Level/Grid/Cell 3" looks for a root "Level" and hands "Grid/Cell 3"
// to its transform. If that root lacks the rest of the path, the search goes on to the next root
// of the same name. Inactive roots are found too.
GameObject* Scene::Find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& go : objects_) {
        if (go->transform().parent() || go.get() == templates_ || go->IsDestroyed()) continue;
        if (go->name != rootName) continue;
        if (slash == std::string_view::npos) return go.get();
        if (Transform* t = go->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> out;
    for (auto& go : objects_)
        if (!go->transform().parent() && go.get() != templates_) out.push_back(go.get());
    return out;
}

namespace {
GameObject& RootOf(const GameObject& object) {
    const Transform* t = &object.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject();
}
}  // namespace

// Remembers the id of the root as it is now, not a pointer, so a freed object leaves nothing
// dangling. IsKeptAcrossLoads looks up the root again, so putting a kept root under another object
// makes the new root's id the one that counts.
void Scene::DontDestroyOnLoad(GameObject& object) {
    const InstanceId root = RootOf(object).GetInstanceID();
    if (std::find(keptAcrossLoads_.begin(), keptAcrossLoads_.end(), root) == keptAcrossLoads_.end())
        keptAcrossLoads_.push_back(root);
}

bool Scene::IsKeptAcrossLoads(const GameObject& object) const {
    const InstanceId root = RootOf(object).GetInstanceID();
    return std::find(keptAcrossLoads_.begin(), keptAcrossLoads_.end(), root) !=
           keptAcrossLoads_.end();
}

void Scene::UnloadObjects() {
    for (GameObject* root : Roots())
        if (!IsKeptAcrossLoads(*root)) Destroy(*root);
}

GameObject* Scene::FindTemplate(std::string_view name) const {
    if (!templates_) return nullptr;
    for (Transform* t : templates_->transform().children())
        if (t->gameObject().name == name) return &t->gameObject();
    return nullptr;
}

bool Scene::IsTemplate(const GameObject& object) const {
    return templates_ && object.transform().IsChildOf(templates_->transform()) && &object != templates_;
}

// Keeps one cached list per type and extends it on demand. With seenUntil at 10 and nextOrder_ at
// 13, only components 10, 11 and 12 are cast. Order numbers are not reused, so removals do not
// upset this. Destroyed components stay listed until they are freed, and the caller must filter
// them.
const std::vector<Scene::Typed>& Scene::ComponentsOf(const void* key, Caster cast) const {
    TypeIndex* index = nullptr;
    for (auto& i : typeIndex_)
        if (i->key == key) {
            index = i.get();
            break;
        }
    if (!index) index = typeIndex_.emplace_back(std::make_unique<TypeIndex>(TypeIndex{key, cast, 0, {}})).get();
    if (index->seenUntil == nextOrder_) return index->entries;
    // The components not yet looked at are the newest, at the end.
    auto first = components_.end();
    while (first != components_.begin() && (*(first - 1))->order_ >= index->seenUntil) --first;
    for (auto it = first; it != components_.end(); ++it)
        if (void* p = index->cast(*it)) index->entries.push_back({*it, p});
    index->seenUntil = nextOrder_;
    return index->entries;
}

// [SECTION] Activation and wake-up

void Scene::AttachComponent(GameObject& owner, std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = &owner;
    // Rising numbers let plain push_back keep components_ and the pass lists in creation order,
    // which ComponentsOf relies on when it walks back from the end.
    c.order_ = nextOrder_++;
    c.createdThisPass_ = inFrame_;
    owner.components_.push_back(std::move(component));
    components_.push_back(&c);
    const unsigned hooks = c.OverriddenFrameHooks();
    if (hooks & Component::kFixedUpdate) passes_[kFixedPass].push_back(&c);
    if (hooks & Component::kUpdate) passes_[kUpdatePass].push_back(&c);
    if (hooks & Component::kLateUpdate) passes_[kLatePass].push_back(&c);
    if (hooks & Component::kOnGUI) passes_[kGuiPass].push_back(&c);
    // A batch queues even components of inactive objects, since Wake checks activity again later.
    // Outside a batch, a component on an inactive object waits for ApplyActivation.
    if (batchDepth_ > 0) {
        pendingWake_.push_back(&c);
    } else if (owner.activeInHierarchy()) {
        Wake(c);
    }
}

// May be called repeatedly: the flags limit Awake to one call and OnEnable to one per enabling.
// Each flag is set before its hook, so a hook that leads back here does not run twice.
void Scene::Wake(Component& c) {
    if (c.IsDestroyed() || !c.owner_ || !c.owner_->activeInHierarchy()) return;
    QueueStart(c);
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Awake may have disabled, deactivated or destroyed the component, so all of it is tested
    // again.
    if (c.enabled_ && !c.enabledCalled_ && !c.IsDestroyed() && c.owner_->activeInHierarchy()) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

void Scene::EndAwakeBatch() {
    assert(batchDepth_ > 0 && "EndAwakeBatch without BeginAwakeBatch");
    if (--batchDepth_ > 0) return;
    // Wake-ups may create more objects; take them in order until none are left.
    while (!pendingWake_.empty()) {
        std::vector<Component*> batch;
        // Swapping leaves pendingWake_ empty, so an Awake that opens its own batch fills and
        // drains a fresh list instead of changing the one under this loop.
        batch.swap(pendingWake_);
        for (Component* c : batch) Wake(*c);
    }
}

void Scene::ApplyActivation(GameObject& go, bool active) {
    // Only called for objects whose activeInHierarchy just changed to `active`.
    if (active) {
        // Walks by index because a hook may add components and make the vector reallocate.
        for (std::size_t i = 0; i < go.components_.size(); ++i) {
            Component& c = *go.components_[i];
            if (batchDepth_ > 0) {
                QueueStart(c);  // an awake one may start before the batch wakes it
                // The component may already be pending; the second Wake then finds its flags set
                // and calls nothing again.
                pendingWake_.push_back(&c);
            } else {
                Wake(c);
            }
        }
    } else {
        for (std::size_t i = 0; i < go.components_.size(); ++i) {
            Component& c = *go.components_[i];
            if (c.enabledCalled_) {
                c.enabledCalled_ = false;
                StopRoutines(c);
                c.OnDisable();
            }
        }
    }
    // A copy, because the hooks below may re-parent or add children. A child that is itself
    // switched off was inactive before and stays so, hence its whole branch is skipped.
    std::vector<Transform*> children = go.transform().children();
    for (Transform* child : children) {
        GameObject& cg = child->gameObject();
        if (cg.activeSelf_) ApplyActivation(cg, active);
    }
}

// On an inactive object only the flag changes, and Wake acts on it at activation. OnDisable runs
// only if OnEnable did, so the two stay paired.
void Scene::SetComponentEnabled(Component& c, bool on) {
    if (c.enabled_ == on) return;
    c.enabled_ = on;
    if (!c.owner_ || !c.owner_->activeInHierarchy() || c.IsDestroyed()) return;
    if (on) {
        Wake(c);
    } else if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        StopRoutines(c);
        c.OnDisable();
    }
}

// [SECTION] Routines

RoutineHandle Scene::StartRoutine(Component& owner, Routine routine) {
    // Takes the frame over from the Routine, so from here each path must either store the handle
    // or destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.isActiveAndEnabled()) {
        Log::Warning("core", "StartRoutine: {0} on '{1}' is not active; the routine does not run",
                     owner.TypeName(), owner.gameObject().name);
        h.destroy();
        return {};
    }
    std::uint64_t id = ++nextRoutine_;
    // Listed before the first resume, so the body can already be stopped through its owner. A
    // routine may start another, hence the outer id is saved and put back.
    routines_.push_back({id, &owner, h});
    std::uint64_t outer = runningRoutine_;
    runningRoutine_ = id;
    h.resume();
    runningRoutine_ = outer;
    return {id};
}

// Only marks, because a routine may be stopping itself and its frame cannot be destroyed while it
// executes; RunRoutines frees it later. Ids start at 1, so an empty handle matches nothing.
void Scene::StopRoutine(RoutineHandle handle) {
    for (auto& r : routines_)
        if (r.id == handle.id) r.stopped = true;
}

void Scene::StopRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r.owner == &owner) r.stopped = true;
}

void Scene::RunRoutines() {
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Index again each time: a resumed routine may start others.
        RoutineEntry& r = routines_[i];
        if (r.stopped || !r.handle || r.handle.done()) continue;
        const RoutineWait& w = r.handle.promise().wait;
        // frameCount rises at the end of Step, so a routine that suspends in frame 7 is passed
        // over until frame 8, even with a wait of zero seconds.
        if (clock_.frameCount <= w.frame) continue;
        bool ready = true;
        if (w.kind == RoutineWait::Kind::ScaledSeconds) ready = clock_.time + kTimeEpsilon >= w.until;
        if (w.kind == RoutineWait::Kind::RealSeconds) ready = clock_.realtime + kTimeEpsilon >= w.until;
        if (!ready) continue;
        // The handle is copied out because the resumed body may start routines, and the growing
        // vector would leave r and w dangling.
        Routine::Handle h = r.handle;
        runningRoutine_ = r.id;
        h.resume();
        runningRoutine_ = 0;
    }
    for (auto& r : routines_) {
        if (r.handle && (r.stopped || r.handle.done()) && r.id != runningRoutine_) {
            r.handle.destroy();
            r.handle = {};
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

// [SECTION] Frame

Scene::HookId Scene::AddHook(Phase phase, std::function<void()> hook, HookOrder order) {
    Hook h{++nextHook_, phase, std::make_shared<const std::function<void()>>(std::move(hook))};
    // First goes before the hooks of all phases, which is harmless since RunHooks picks by phase.
    // Of two hooks added as First, the later one runs earlier.
    hooks_.insert(order == HookOrder::First ? hooks_.begin() : hooks_.end(), std::move(h));
    return nextHook_;
}

void Scene::RemoveHook(HookId id) {
    std::erase_if(hooks_, [&](const Hook& h) { return h.id == id; });
}

void Scene::RunHooks(Phase phase) {
    // The phase runs the hooks it had when it began: one added meanwhile waits
    // for the next time, one removed meanwhile still runs. A hook may step a
    // scene again, so this phase's share of hookRun_ starts at `base`.
    const std::size_t base = hookRun_.size();
    for (auto& h : hooks_)
        if (h.phase == phase) hookRun_.push_back(h.fn);
    const std::size_t end = hookRun_.size();
    for (std::size_t i = base; i < end; ++i) {
        // A nested phase may grow hookRun_ and move its elements, so this copy keeps the function
        // alive during the call.
        std::shared_ptr<const std::function<void()>> fn = hookRun_[i];
        (*fn)();
    }
    hookRun_.resize(base);
}

// Keeps the queue sorted and free of duplicates. New components usually go at the end; with orders
// 3 and 8 queued, a re-enabled 5 is inserted between them.
void Scene::QueueStart(Component& c) {
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    auto byOrder = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
    if (starting_.empty() || starting_.back()->order_ < c.order_) {
        starting_.push_back(&c);
    } else {
        starting_.insert(std::upper_bound(starting_.begin(), starting_.end(), &c, byOrder), &c);
    }
}

void Scene::RunStarts() {
    // Visits what a walk over every component in creation order would start:
    // the queue holds every candidate, and one queued by a Start is visited
    // in this pass when it comes later in creation order, as it would be.
    const std::uint64_t limit = nextOrder_;  // later ones are created in this pass
    auto byOrder = [](std::uint64_t order, const Component* c) { return order < c->order_; };
    std::size_t i = 0;
    while (i < starting_.size()) {
        Component* c = starting_[i];
        if (c->order_ >= limit) break;
        // Components made by this frame's Input hooks exist already but count as created in this
        // pass, so they stay queued for the next frame.
        if (c->started_ || CreatedThisPass(*c) || c->IsDestroyed() || !c->isActiveAndEnabled() ||
            c->owner_->IsDestroyed()) {
            ++i;
            continue;
        }
        const std::uint64_t at = c->order_;
        c->started_ = true;
        c->Start();
        // Start may have queued others before or after this one.
        i = static_cast<std::size_t>(std::upper_bound(starting_.begin(), starting_.end(), at, byOrder) -
                                     starting_.begin());
    }
    // What cannot start now leaves the queue; waking it again queues it again.
    std::erase_if(starting_, [](Component* c) {
        bool drop = c->started_ || c->IsDestroyed() || !c->isActiveAndEnabled();
        if (drop) c->startQueued_ = false;
        return drop;
    });
}

// The count is taken up front, so components added during the pass are not visited. The started_
// test keeps a component that woke in mid-frame from being updated before its Start.
template <class F>
void Scene::ForEachRunning(Pass pass, F&& fn) {
    std::vector<Component*>& list = passes_[pass];
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c->started_ || c->IsDestroyed() || c->gameObject().IsDestroyed() || !c->isActiveAndEnabled())
            continue;
        fn(*c);
    }
}

void Scene::Step(float deltaSeconds) {
    Scene* outer = gCurrent;
    gCurrent = this;
    inFrame_ = true;

    float unscaled = std::max(0.0f, deltaSeconds);
    clock_.unscaledDeltaTime = unscaled;
    clock_.unscaledTime += unscaled;
    clock_.realtime += unscaled;
    // Only scaled time is capped. With a maximum of 0.1 and a scale of 0.5, a hitch of 0.4 s adds
    // 0.4 to the unscaled clocks but 0.05 to game time.
    float scaled = std::min(unscaled, clock_.maximumDeltaTime) * clock_.timeScale;
    clock_.deltaTime = scaled;
    clock_.time += scaled;

    RunHooks(Phase::Input);
    RunStarts();

    clock_.fixedAccumulator += scaled;
    int steps = 0;
    // Adding 0.5 rounds to nearest, so a quotient that lands just under 5 still allows 5 steps. At
    // least one step is always allowed.
    const int maxSteps = std::max(1, static_cast<int>(clock_.maximumDeltaTime / clock_.fixedDeltaTime + 0.5f));
    // Time left over carries to the next frame: starting from zero, 0.05 s with a step of 0.02
    // gives two steps and leaves 0.01.
    while (clock_.fixedAccumulator + kTimeEpsilon >= clock_.fixedDeltaTime && steps < maxSteps) {
        clock_.fixedAccumulator -= clock_.fixedDeltaTime;
        clock_.fixedTime += clock_.fixedDeltaTime;
        clock_.inFixedStep = true;
        ForEachRunning(kFixedPass, [](Component& c) { c.FixedUpdate(); });
        RunHooks(Phase::Physics);
        clock_.inFixedStep = false;
        ++steps;
    }
    // At the cap, the backlog is cut to one step at most, so a slow stretch does not build up
    // debt. Adding 0.0 makes the float a double, as std::min needs equal types.
    if (steps == maxSteps) clock_.fixedAccumulator = std::min(clock_.fixedAccumulator, 0.0 + clock_.fixedDeltaTime);

    ForEachRunning(kUpdatePass, [](Component& c) { c.Update(); });
    RunRoutines();
    RunHooks(Phase::Animation);
    ForEachRunning(kLatePass, [](Component& c) { c.LateUpdate(); });
    RunHooks(Phase::Render);
    RunHooks(Phase::Gui);
    ForEachRunning(kGuiPass, [](Component& c) { c.OnGUI(); });

    // Delayed destructions that are due join this frame's.
    for (auto& d : delayed_)
        if (clock_.time + kTimeEpsilon >= d.at)
            if (Object* o = d.object.Get()) Destroy(*o);
    // Uses the same due test as the loop above, so what was just handed to Destroy is dropped,
    // along with entries whose object is gone.
    std::erase_if(delayed_, [&](const Delayed& d) { return !d.object || clock_.time + kTimeEpsilon >= d.at; });
    ProcessDestroyed();

    // createdThisPass_ is not cleared per component; moving this limit ages them all at once. With
    // passEnd_ at 40, component 39 is old and 41, made in the next frame, is new.
    passEnd_ = nextOrder_;  // what was created so far is no longer new
    ++clock_.frameCount;
    inFrame_ = false;
    gCurrent = outer ? outer : this;
}

// [SECTION] Destruction

void Scene::Destroy(Object& object) {
    if (object.IsDestroyed()) return;
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        if (go == templates_ && !tearingDown_) return;
        MarkDestroyed(*go);
        destroyQueue_.push_back(go);
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        c->destroyed_ = true;
        destroyQueue_.push_back(c);
    } else {
        assert(false && "Destroy: a Transform cannot be destroyed; destroy its GameObject");
        Log::Error("core", "Destroy: a Transform cannot be destroyed; destroy its GameObject");
    }
}

void Scene::Destroy(Object& object, float delaySeconds) {
    if (delaySeconds <= 0) return Destroy(object);
    // Held as a Ref, so an object freed before its time is simply skipped. The deadline is in
    // scaled time and does not come nearer while the time scale is 0.
    delayed_.push_back({Ref<Object>(&object), clock_.time + delaySeconds});
}

void Scene::MarkDestroyed(GameObject& go) {
    go.destroyed_ = true;
    for (auto& c : go.components_) c->destroyed_ = true;
    for (Transform* child : go.transform().children()) MarkDestroyed(child->gameObject());
}

// OnDisable runs only after an OnEnable, and OnDestroy only after an Awake. Clearing each flag
// first means a component reached twice, alone and through its object, still gets each hook once.
void Scene::FinishComponent(Component& c) {
    StopRoutines(c);
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
    if (c.awoken_) {
        c.awoken_ = false;
        c.OnDestroy();
    }
}

// Must run before the components are freed, since the predicate may read them. erase_if keeps the
// remaining entries in order, which the passes and ComponentsOf need.
template <class P>
void Scene::ForgetComponents(P gone) {
    std::erase_if(components_, gone);
    for (auto& index : typeIndex_)
        std::erase_if(index->entries, [&](const Typed& e) { return gone(e.component); });
    for (auto& list : passes_) std::erase_if(list, gone);
    std::erase_if(starting_, gone);
}

void Scene::ProcessDestroyed() {
    // Handlers of OnDestroy may destroy more; loop until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<Object*> batch;
        batch.swap(destroyQueue_);
        std::vector<GameObject*> trees;  // every object of every destroyed subtree, pre-order
        for (Object* o : batch) {
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                if (go->freeing_) continue;  // inside a subtree destroyed in the same batch
                std::size_t first = trees.size();
                trees.push_back(go);
                // The list grows while it is walked: for R with children A and B, and A1 under A,
                // it becomes R, A, B, A1, so parents come before their children.
                for (std::size_t i = first; i < trees.size(); ++i)
                    for (Transform* t : trees[i]->transform().children()) trees.push_back(&t->gameObject());
                for (std::size_t i = first; i < trees.size(); ++i) {
                    // Set before the hooks, so later batch entries inside this subtree are
                    // skipped. A child queued ahead of its parent is collected twice, but its
                    // cleared flags keep the hooks from repeating.
                    trees[i]->freeing_ = true;
                    for (std::size_t k = 0; k < trees[i]->components_.size(); ++k)
                        FinishComponent(*trees[i]->components_[k]);
                }
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (c->owner_->freeing_) continue;
                FinishComponent(*c);
                ForgetComponents([c](const Component* x) { return x == c; });
                auto& list = c->owner_->components_;
                std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
            }
        }
        if (trees.empty()) continue;
        std::vector<const Component*> goneComponents;  // by address: routines may outlive their owner
        for (GameObject* g : trees) {
            Transform* parent = g->transform().parent();
            // Only the top of a destroyed tree is detached from a living parent; links inside the
            // tree are dropped together below.
            if (!parent || !parent->gameObject().freeing_) g->transform().Detach();
            for (auto& c : g->components_) {
                c->freeing_ = true;
                goneComponents.push_back(c.get());
            }
        }
        for (GameObject* g : trees) g->transform().children_.clear();
        ForgetComponents([](const Component* x) { return x->freeing_; });
        // Sorted for the binary search, which compares r.owner as an address without reading
        // through it.
        std::sort(goneComponents.begin(), goneComponents.end());
        std::erase_if(routines_, [&](RoutineEntry& r) {
            if (r.handle && r.id != runningRoutine_ &&
                std::binary_search(goneComponents.begin(), goneComponents.end(), r.owner)) {
                r.handle.destroy();
                r.handle = {};
            }
            return !r.handle;
        });
        if (templates_ && templates_->freeing_) templates_ = nullptr;  // only while tearing down
        // Frees the objects with their components, so it comes last, after the lists above have
        // let go of them.
        std::erase_if(objects_, [](const std::unique_ptr<GameObject>& p) { return p->freeing_; });
    }
}

}  // namespace engine
