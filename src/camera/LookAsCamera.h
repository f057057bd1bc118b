// LookAsCamera: a billboard that faces the same way as the main camera agent
// (its forward, with the world's up), for labels that should read flat on
// screen. It turns in LateUpdate, after the frame's moves; without a camera
// agent it keeps its rotation.
#pragma once

#include "engine/core/Component.h"

class LookAsCamera : public engine::Component {
    ENGINE_COMPONENT(LookAsCamera)

public:
    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }

protected:
    void LateUpdate() override;
};
