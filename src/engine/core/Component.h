// Component: behaviour attached to a game object; the scene calls its
// lifecycle hooks in the order written down in Scene.h.
//
// Every concrete component type states ENGINE_COMPONENT(Type) in its body. That
// gives it a type name (the one data files use), a copy for Instantiate and the
// walk over its Ref fields, both driven by the type's `Reflect` (see
// Reflect.h), which lists its serialized fields once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;
class RefRemap;

class Component : public Object {
public:
    Component() = default;
    // A copy belongs to no object yet; the copy keeps the enabled flag and the
    // fields, not the subscriptions or routines.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an active object, and awake.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a routine owned by this component; it runs at once up to its first
    // wait and is stopped when this component is disabled or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    virtual std::string_view TypeName() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual void RemapRefs(const RefRemap& remap) = 0;

    // The per-frame hooks (FrameHook bits) this type overrides, so the scene
    // visits only those; ENGINE_COMPONENT works it out, anything else is
    // visited for every hook.
    enum FrameHook : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8, kAllFrameHooks = 15 };
    virtual unsigned OverriddenFrameHooks() const { return kAllFrameHooks; }

    // Serialized fields; types list theirs (calling their base's first).
    template <class V>
    void Reflect(V&) {}

protected:
    // Lifecycle hooks, called by the scene only (see Scene.h for the order).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Contacts, called by physics after a step for both objects involved.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}

private:
    friend class Scene;
    friend class GameObject;
    friend struct Messages;

    GameObject* owner_ = nullptr;
    std::uint64_t order_ = 0;     // place in the scene's creation order
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered without a matching OnDisable
    bool createdThisPass_ = true; // no Update until the next frame (see Scene::CreatedThisPass)
    bool startQueued_ = false;    // in the scene's list of components that may need Start
};

// The only way for engine modules (physics) to deliver messages to components.
struct Messages {
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerStay(Component& c, Collider& other) { c.OnTriggerStay(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
    static void CollisionEnter(Component& c, const Collision& col) { c.OnCollisionEnter(col); }
};

}  // namespace engine

#include "engine/core/Reflect.h"

// 0 when the hook `M` found in `S` is still Component's own, so `S` never
// overrides it; 1 otherwise, also when the name is ambiguous or out of reach
// (then the hook is simply called). Used inside the type's own body, so that
// protected and private overrides count.
#define ENGINE_DETAIL_OWN_HOOK(S, M)                                                           \
    static_cast<unsigned>(!requires { requires std::is_same_v<decltype(&S::M), void (::engine::Component::*)()>; })

// Declares a concrete component type: its data name, its copy for Instantiate,
// and its Ref remapping, all from the type itself.
#define ENGINE_COMPONENT(Type)                                                          \
public:                                                                                 \
    static constexpr std::string_view kTypeName = #Type;                                \
    std::string_view TypeName() const override { return kTypeName; }                    \
    std::unique_ptr<::engine::Component> Clone() const override {                       \
        return std::make_unique<Type>(*this);                                           \
    }                                                                                   \
    void RemapRefs(const ::engine::RefRemap& remap) override {                          \
        ::engine::detail::RemapVisitor visitor{remap};                                  \
        this->Reflect(visitor);                                                         \
    }                                                                                   \
    unsigned OverriddenFrameHooks() const override {                                    \
        /* a type derived without its own declaration may override anything */         \
        if (typeid(*this) != typeid(Type)) return ::engine::Component::kAllFrameHooks;  \
        /* a template, so a hook out of reach reads as overridden, not an error */      \
        return []<class S>(S*) {                                                        \
            return ENGINE_DETAIL_OWN_HOOK(S, FixedUpdate) * ::engine::Component::kFixedUpdate \
                 | ENGINE_DETAIL_OWN_HOOK(S, Update) * ::engine::Component::kUpdate     \
                 | ENGINE_DETAIL_OWN_HOOK(S, LateUpdate) * ::engine::Component::kLateUpdate \
                 | ENGINE_DETAIL_OWN_HOOK(S, OnGUI) * ::engine::Component::kOnGUI;      \
        }(static_cast<Type*>(nullptr));                                                 \
    }                                                                                   \
                                                                                        \
private:
