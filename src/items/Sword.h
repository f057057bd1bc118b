// Sword: an item that finds its model at creation (the child tagged
// "ItemModel"); it swings into its falling pose when the fall starts and
// shrinks away when it dies.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "items/Item.h"

class Sword : public Item {
    ENGINE_COMPONENT(Sword)

public:
    // The model's local Euler angles (degrees) in the falling pose.
    engine::Vec3 fallRotation{0};
    // A MeshRenderer found in Awake, held as its component until the mesh
    // renderer lands.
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
    // Turns and moves the model into the falling pose after `delay` seconds.
    void Rotate(float duration, float delay);
};
