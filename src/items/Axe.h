// Axe: an item whose model is set on the template; it swings into its falling
// pose when the fall starts and shrinks away when it dies.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "items/Item.h"

class Axe : public Item {
    ENGINE_COMPONENT(Axe)

public:
    // The weapon's visible body, a child of the item; a MeshRenderer, held as
    // its component. The swing animates its transform; without one there is
    // no swing.
    engine::Ref<engine::Component> model;
    // The model's local Euler angles (degrees) in the falling pose.
    engine::Vec3 fallRotation{0};

    void StartFall() override;
    void Die() override;

    template <class V>
    void Reflect(V& v) {
        Item::Reflect(v);
        v("model", model);
        v("fallRotation", fallRotation);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Turns and moves the model into the falling pose after `delay` seconds.
    void Rotate(float duration, float delay);
};
