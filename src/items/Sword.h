// Sword: an item that finds its model at creation (the child tagged
// "ItemModel"); it swings into its falling pose when the fall starts and
// shrinks away when it dies.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "items/Item.h"

class Sword : public Item {
    ENGINE_COMPONENT(Sword)

public:
    // The model's local Euler angles (degrees) in the falling pose.
    engine::Vec3 fallRotation{0};
    // The MeshRenderer of the child tagged "ItemModel", found in Awake (null
    // while no renderer is there; the swing moves the child).
    engine::Ref<engine::Component> model;

    void StartFall() override;
    void Die() override;

    template <class V>
    void Reflect(V& v) {
        Item::Reflect(v);
        v("fallRotation", fallRotation);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The child tagged "ItemModel": what the swing turns and moves.
    engine::Ref<engine::Transform> modelTransform_;
    // Turns and moves the model into the falling pose after `delay` seconds;
    // without a model child it logs and skips the swing.
    void Rotate(float duration, float delay);
};
