// LookAtCamera: a billboard that looks at the main camera agent (forward from
// itself to the camera, with the world's up). It turns in LateUpdate; without
// a camera agent, or standing where the camera is, it keeps its rotation.
#pragma once

#include "engine/core/Component.h"

class LookAtCamera : public engine::Component {
    ENGINE_COMPONENT(LookAtCamera)

public:
    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }

protected:
    void LateUpdate() override;
};
