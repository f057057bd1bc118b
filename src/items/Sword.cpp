/*
 * Finds the model child in Awake, then turns and shifts that child, not the sword's own transform,
 * when a fall starts. The swing carries the sword as its id, so a new swing or the sword's
 * destruction can kill it. Death removes the object through the callback given to Hide.
 */
#include "items/Sword.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "items/ItemTags.h"

void Sword::Awake() {
    Item::Awake();
    // Found afresh on every copy; the last child tagged as the model wins.
    modelTransform_.Reset();
    model.Reset();
    for (engine::Transform* child : transform().children()) {
        if (!child->gameObject().CompareTag(itemtags::kItemModel)) continue;
        modelTransform_ = child;
        model = child->gameObject().GetComponent<engine::MeshRenderer>();
    }
}

void Sword::StartFall() {
    Item::StartFall();
    Rotate(0.3f, 0.2f);
}

void Sword::Rotate(float duration, float delay) {
    engine::Tween::Kill(*this);
    engine::Transform* t = modelTransform_.Get();
    if (!t) {
        engine::Log::Warning(
            "items", "Sword '{0}' has no child tagged ItemModel; it falls without its swing",
            gameObject().name);
        return;
    }
    // Join runs the move alongside the turn; with StartFall's 0.3 and 0.2 the swing waits 0.2
    // seconds and ends 0.5 after the fall starts.
    engine::Tween::Sequence()
        .Append(engine::Tween::LocalRotate(*t, fallRotation, duration))
        .Join(engine::Tween::LocalMove(*t, engine::Vec3(0, 0, 0.7f), duration))
        .SetDelay(delay)
        .SetEase(engine::Ease::InSine)
        .SetId(*this);
}

void Sword::Die() {
    Hide([this] { scene().Destroy(gameObject()); });
}

void Sword::OnDestroy() {
    Item::OnDestroy();
    engine::Tween::Kill(*this);
}
