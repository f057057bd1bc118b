// Scene: owns every game object and runs the frame. It is the one dispatcher
// of the lifecycle; nothing else calls component hooks.
//
// Creation: a component added to an active object gets Awake, then OnEnable
// (if enabled), at once; on an inactive object at its first activation. Inside
// an AwakeBatch (loading a file, Instantiate) the wake-ups wait until the whole
// tree is built and its references are set, then run in creation order.
//
// One frame, `Step(delta)`:
//   1. Phase::Input hooks (devices, UI events)
//   2. Start, once, for components that existed before this frame began
//   3. the fixed steps due (0.02 s each, capped): FixedUpdate, then
//      Phase::Physics hooks (step + contact callbacks)
//   4. Update in creation order
//   5. routines resumed whose waits are over
//   6. Phase::Animation hooks (tweens)
//   7. LateUpdate
//   8. Phase::Render hooks, then Phase::Gui hooks and OnGUI
//   9. end-of-frame destruction: OnDisable, OnDestroy, then the memory is
//      freed and Refs read null.
// Components created during a frame get their first Start and Update in the
// next frame. Destroyed objects get no further hooks but OnDisable/OnDestroy.
//
// Templates (loaded prefabs) live under an inactive root, so they never wake,
// update, render or collide; Instantiate copies them into the live scene.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace engine {

enum class Phase { Input, Physics, Animation, Render, Gui, Count };

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene that is running; the most recently created one until then.
    static Scene* Current();

    // [SECTION] Objects
    GameObject& CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Deep copy with components; Refs inside the copied tree point at the copy.
    // Without a pose the copy keeps the original's local pose under `parent`.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);
    // Copies the component's object and returns the copy's matching component.
    template <class T>
    T& Instantiate(const T& component, Vec3 position, Quat rotation, Transform* parent = nullptr) {
        return MatchingComponent(component, Instantiate(component.gameObject(), position, rotation, parent));
    }
    template <class T>
    T& Instantiate(const T& component, Transform* parent = nullptr) {
        return MatchingComponent(component, Instantiate(component.gameObject(), parent));
    }

    // Marks a game object (with its subtree) or a component for destruction at
    // the end of this frame; with a delay, at the end of the first frame that
    // many scaled seconds later. Destroying twice is harmless.
    void Destroy(Object& object);
    void Destroy(Object& object, float delaySeconds);

    // An object by path from the roots, "Level/Grid/Cell 3"; nullptr if none.
    GameObject* Find(std::string_view path) const;
    std::vector<GameObject*> Roots() const;
    std::size_t ObjectCount() const { return objects_.size(); }

    // The inactive root under which loaded templates live.
    GameObject& Templates() { return *templates_; }
    GameObject* FindTemplate(std::string_view name) const;
    bool IsTemplate(const GameObject& object) const;

    // Every component that is a T (a base or an interface too), in creation
    // order, leaving out destroyed ones and templates, and inactive ones
    // unless asked. Asked for every frame by the renderer, so it walks only the
    // Ts, which the scene remembers per type (see TypeIndex).
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        using U = std::remove_cv_t<T>;
        std::vector<T*> out;
        // Under an inactive templates root every template is inactive, so the
        // activity check alone leaves them out.
        const bool askTemplate = includeInactive || (templates_ && templates_->activeInHierarchy());
        for (const Typed& e : ComponentsOf(TypeKey<U>(), &CastTo<U>)) {
            const Component* c = e.component;
            if (c->IsDestroyed()) continue;
            if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
            if (askTemplate && IsTemplate(c->gameObject())) continue;
            out.push_back(static_cast<U*>(e.cast));
        }
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    // [SECTION] Scene loads
    // Keeps an object's root, with its whole tree, when the scene's objects are
    // unloaded to load others: the services that last a whole run (analytics,
    // the social SDK) live on such objects. The game loads one scene a run, so
    // only UnloadObjects acts on it.
    void DontDestroyOnLoad(GameObject& object);
    bool IsKeptAcrossLoads(const GameObject& object) const;
    // Destroys, at the end of this frame, every root that is not kept (the
    // templates stay): the first half of loading another scene into this one.
    void UnloadObjects();

    // [SECTION] Frame
    // Runs one frame of `deltaSeconds` of unscaled time.
    void Step(float deltaSeconds);
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    bool InFrame() const { return inFrame_; }

    // [SECTION] Engine modules
    // Hooks run in registration order at their phase; they read Time for deltas.
    // HookOrder::First puts a hook before those its phase has already, e.g. a
    // script that feeds the devices before they apply the frame's input.
    using HookId = int;
    enum class HookOrder { Last, First };
    HookId AddHook(Phase phase, std::function<void()> hook, HookOrder order = HookOrder::Last);
    void RemoveHook(HookId id);

    // One service object per type (physics world, tween manager, renderer...),
    // created on first use and destroyed after every object, in reverse order.
    template <class T>
    T& Service() {
        for (auto& s : services_)
            if (s.type == typeid(T)) return *static_cast<T*>(s.object.get());
        auto owned = std::make_shared<T>(*this);
        T& ref = *owned;
        services_.push_back({typeid(T), owned});
        return ref;
    }
    template <class T>
    T* FindService() const {
        for (auto& s : services_)
            if (s.type == typeid(T)) return static_cast<T*>(s.object.get());
        return nullptr;
    }

    // [SECTION] Internals used by GameObject, Component and AwakeBatch
    void AttachComponent(GameObject& owner, std::unique_ptr<Component> component);
    void ApplyActivation(GameObject& root, bool active);
    void SetComponentEnabled(Component& c, bool on);
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(const Component& owner);
    void BeginAwakeBatch() { ++batchDepth_; }
    void EndAwakeBatch();

private:
    struct Service_ {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    struct Hook {
        HookId id;
        Phase phase;
        // Shared with a phase that is running it, so removing it from inside
        // a hook is safe.
        std::shared_ptr<const std::function<void()>> fn;
    };
    struct RoutineEntry {
        std::uint64_t id;
        Component* owner;
        Routine::Handle handle;
        bool stopped = false;
    };
    struct Delayed {
        Ref<Object> object;
        double at;
    };

    // [SECTION] Components by type
    // A component and itself as the type asked for (the two addresses differ
    // for interfaces and further bases).
    struct Typed {
        Component* component;
        void* cast;
    };
    using Caster = void* (*)(Component*);
    // The components of one asked-for type, in creation order. Components
    // freed leave it at once; new ones join when the type is next asked for.
    struct TypeIndex {
        const void* key;
        Caster cast;
        std::uint64_t seenUntil = 0;  // every component created before this order was looked at
        std::vector<Typed> entries;
    };
    // One writable byte per type, so no linker folds two types' keys together.
    template <class U>
    static const void* TypeKey() {
        static char key = 0;
        return &key;
    }
    template <class U>
    static void* CastTo(Component* c) {
        return dynamic_cast<U*>(c);
    }
    const std::vector<Typed>& ComponentsOf(const void* key, Caster cast) const;

    template <class T>
    static T& MatchingComponent(const T& original, GameObject& copy) {
        const GameObject& from = original.gameObject();
        std::size_t index = 0;
        for (; index < from.components().size(); ++index)
            if (from.components()[index].get() == &original) break;
        return dynamic_cast<T&>(*copy.components()[index]);
    }

    GameObject& CloneTree(const GameObject& from, Transform* parent, RefRemap& remap,
                          std::vector<GameObject*>& created);
    // The per-frame passes, each over the components whose type overrides it.
    enum Pass { kFixedPass, kUpdatePass, kLatePass, kGuiPass, kPassCount };

    void Wake(Component& c);
    void QueueStart(Component& c);
    bool CreatedThisPass(const Component& c) const { return c.createdThisPass_ && c.order_ >= passEnd_; }
    void RunHooks(Phase phase);
    void RunStarts();
    void RunRoutines();
    template <class F>
    void ForEachRunning(Pass pass, F&& fn);
    void ProcessDestroyed();
    template <class P>
    void ForgetComponents(P gone);
    void MarkDestroyed(GameObject& go);
    void FinishComponent(Component& c);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order
    mutable std::vector<std::unique_ptr<TypeIndex>> typeIndex_;
    std::vector<Component*> passes_[kPassCount];  // creation order
    // Components that may be due a Start, by creation order: every component
    // that is awake, enabled and active but not started is in it.
    std::vector<Component*> starting_;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t passEnd_ = 0;  // nextOrder_ when the last frame ended
    std::vector<Hook> hooks_;
    // The hooks of the phases running now, innermost last; kept between frames
    // so a frame allocates nothing for them.
    std::vector<std::shared_ptr<const std::function<void()>>> hookRun_;
    HookId nextHook_ = 0;
    std::vector<Service_> services_;
    std::vector<InstanceId> keptAcrossLoads_;  // roots
    std::vector<RoutineEntry> routines_;
    std::uint64_t nextRoutine_ = 0;
    std::uint64_t runningRoutine_ = 0;
    std::vector<Object*> destroyQueue_;
    std::vector<Delayed> delayed_;
    std::vector<Component*> pendingWake_;
    int batchDepth_ = 0;
    bool inFrame_ = false;
    bool tearingDown_ = false;
    Clock clock_;
    GameObject* templates_ = nullptr;
    Scene* previousCurrent_ = nullptr;
};

// Defers wake-ups of everything created while it lives (see Scene).
class AwakeBatch {
public:
    explicit AwakeBatch(Scene& s) : scene_(s) { scene_.BeginAwakeBatch(); }
    ~AwakeBatch() { scene_.EndAwakeBatch(); }
    AwakeBatch(const AwakeBatch&) = delete;
    AwakeBatch& operator=(const AwakeBatch&) = delete;

private:
    Scene& scene_;
};

}  // namespace engine
