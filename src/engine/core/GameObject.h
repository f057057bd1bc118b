// GameObject: a named node of the scene with a tag, a layer, an active flag,
// a Transform and components.
//
// Created and destroyed only through the Scene. It is active in the hierarchy
// only if it and every ancestor are active; activation changes cascade
// OnEnable/OnDisable (and a first Awake) through the subtree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

namespace detail {
// dynamic_cast compares type names on its way, which is slow for the many
// components that are not a T (most of every lookup); the dynamic types, with
// the place of their Component part, that are not are remembered.
template <class T>
T* CastComponent(Component* c) {
    struct Miss {
        const std::type_info* type;
        std::ptrdiff_t offset;
    };
    constexpr unsigned kMisses = 8;
    static thread_local Miss misses[kMisses] = {};
    static thread_local unsigned next = 0;
    if (!c) return nullptr;
    const std::type_info* type = &typeid(*c);
    const std::ptrdiff_t offset =
        reinterpret_cast<const char*>(c) - static_cast<const char*>(dynamic_cast<const void*>(c));
    for (const Miss& m : misses)
        if (m.type == type && m.offset == offset) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) misses[next++ % kMisses] = {type, offset};
    return t;
}
}  // namespace detail

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date by SetActive and re-parenting, as it is asked for every
    // component on every hook.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // Adds a component; it is woken (Awake, then OnEnable) at once when this
    // object is active, or on its first activation otherwise.
    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    Component& AttachComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = detail::CastComponent<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (auto* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Called by Transform::SetParent once the parent is set: brings
    // activeInHierarchy of the subtree up to date, then cascades activation
    // when it changed.
    void OnHierarchyActivationMaybeChanged(bool wasActive);

private:
    friend class Scene;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
        for (Transform* c : transform_.children()) c->gameObject().CollectInChildren(out, includeInactive);
    }

    // Recomputes activeInHierarchy_ from the parent's, through the subtree.
    void RefreshActiveInHierarchy();

    Scene* scene_;
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

}  // namespace engine
