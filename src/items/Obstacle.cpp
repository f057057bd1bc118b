/*
 * Records at Awake the model's starting rotation and material, for popup animations to return to.
 * PopupTransform and PopupId both choose the model when there is one and otherwise fall back to
 * the obstacle's own transform. Destroy tells listeners before it removes the object.
 */
#include "items/Obstacle.h"

#include "engine/core/GameObject.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace {
// fmod keeps the sign, so -90 becomes 270; a tiny negative such as -0.000001 rounds up to 360 when
// shifted, which the last line turns into 0.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}
}  // namespace

engine::Transform& Obstacle::Transform() {
    return transform();
}

void Obstacle::Popup() {}

bool Obstacle::IsGone() const { return IsDestroyed() || gameObject().IsDestroyed(); }

void Obstacle::Awake() {
    if (engine::Component* body = model.Get()) {
        const engine::Vec3 e = body->transform().eulerAngles();
        initialRotation = {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)};
        if (auto* renderer = dynamic_cast<engine::MeshRenderer*>(body))
            initialMaterial = renderer->HasMaterialInstance() ? &renderer->material() : &renderer->sharedMaterial();
    }
}

void Obstacle::Destroy() {
    OnDestroyed.Raise(*this);
    scene().Destroy(gameObject());
}

engine::Transform& Obstacle::PopupTransform() {
    return model ? model->transform() : transform();
}

engine::TweenId Obstacle::PopupId() const {
    if (engine::Component* body = model.Get()) return engine::TweenId(*body);
    return engine::TweenId(transform());
}
