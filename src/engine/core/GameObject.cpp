#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    OnHierarchyActivationMaybeChanged(was);
}

void GameObject::OnHierarchyActivationMaybeChanged(bool wasActive) {
    bool now = activeInHierarchy();
    if (now != wasActive && !IsDestroyed()) scene_->ApplyActivation(*this, now);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    scene_->AttachComponent(*this, std::move(component));
    return c;
}

}  // namespace engine
