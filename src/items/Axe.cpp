/*
 * Adds a swing of the model to the fall that Item runs, and destroys the object once Item's shrink
 * has completed.
 */
#include "items/Axe.h"

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

void Axe::Awake() {
    Item::Awake();
}

void Axe::StartFall() {
    Item::StartFall();
    Rotate(0.3f, 0.2f);
}

void Axe::Rotate(float duration, float delay) {
    // Item ignores a repeated StartFall, but the call still gets here; ending the earlier swing
    // keeps two from driving the model together.
    engine::Tween::Kill(*this);
    engine::Component* body = model.Get();
    if (!body) return;
    engine::Transform& t = body->transform();
    engine::Tween::Sequence()
        .Append(engine::Tween::LocalRotate(t, fallRotation, duration))
        .Join(engine::Tween::LocalMove(t, engine::Vec3(0, 0, 0.7f), duration))
        .SetDelay(delay)
        .SetEase(engine::Ease::InSine)
        .SetId(*this);
}

void Axe::Die() {
    Hide([this] { scene().Destroy(gameObject()); });
}

void Axe::OnDestroy() {
    Item::OnDestroy();
    engine::Tween::Kill(*this);
}
