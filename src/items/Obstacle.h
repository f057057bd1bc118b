// Obstacle: sits in a grid cell in place of an item (its collider is tagged
// "Obstacle") and spoils the drag that reaches it. The kinds react in Popup.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"
#include "grid/ICellItem.h"
#include "grid/IObstacle.h"

namespace engine {
class Material;
}

class Obstacle : public engine::Component, public ICellItem, public IObstacle {
    ENGINE_COMPONENT(Obstacle)

public:
    static inline engine::ClassEvent<Obstacle&> OnDestroyed;

    // The visible body the popups animate; a MeshRenderer, held as its component.
    engine::Ref<engine::Component> model;
    // The model's world Euler angles (degrees, each in [0, 360)), recorded in Awake.
    engine::Vec3 initialRotation{0};
    // The model's shared material, recorded in Awake.
    engine::Material* initialMaterial = nullptr;

    ::Cell* Cell() const override { return cell_; }
    void SetCell(::Cell* cell) override { cell_ = cell; }
    engine::Transform& Transform() override;
    // IObstacle: the kind's reaction to the drag touching it; nothing in the base.
    void Popup() override;
    bool IsGone() const override;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("model", model);
    }

protected:
    void Awake() override;
    // What the popups animate and their animation id: the model, or the
    // obstacle itself when it has none.
    engine::Transform& PopupTransform();
    engine::TweenId PopupId() const;
    // Raises OnDestroyed with this obstacle, then removes its object.
    void Destroy();

private:
    ::Cell* cell_ = nullptr;
};
