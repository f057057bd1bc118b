/*
 * Keeps each object's cached activeInHierarchy_ in step with its own flag and its parent's, and
 * has the scene act when the result changes.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_.parent();
    bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // Unchanged here means unchanged below: the subtree was up to date.
    if (now == activeInHierarchy_) return;
    // Set before the recursion, because each child reads its parent's cached value.
    activeInHierarchy_ = now;
    for (Transform* child : transform_.children()) child->gameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    OnHierarchyActivationMaybeChanged(was);
}

void GameObject::OnHierarchyActivationMaybeChanged(bool wasActive) {
    RefreshActiveInHierarchy();
    bool now = activeInHierarchy();
    // Activating a child of an inactive parent changes activeSelf_ but leaves this result false,
    // so the scene is not called.
    if (now != wasActive && !IsDestroyed()) scene_->ApplyActivation(*this, now);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component) {
    // Taken before ownership is handed to the scene, since the pointer cannot be used after the
    // move.
    Component& c = *component;
    scene_->AttachComponent(*this, std::move(component));
    return c;
}

}  // namespace engine
