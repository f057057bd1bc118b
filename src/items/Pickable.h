// Pickable: shrinks itself away on request; for the scene to bind.
#pragma once

#include "engine/core/Component.h"

class Pickable : public engine::Component {
    ENGINE_COMPONENT(Pickable)

public:
    // Shrinks away and removes its object.
    void Pick();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }
};
