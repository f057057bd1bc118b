// WorldSpaceText: a label laid in the 3D scene (the floating score texts),
// handed to the renderer as one text draw at the object's world matrix: its
// centre at the object's position, one world unit per fontSize pixels scaled
// by the object's scale.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"

class WorldSpaceText : public engine::Renderer {
    ENGINE_COMPONENT(WorldSpaceText)

public:
    std::string text;
    float fontSize = 32;
    engine::Color color{1, 1, 1, 1};
    float outlineWidth = 0;
    engine::Color outlineColor{0, 0, 0, 1};

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("text", text);
        v("fontSize", fontSize);
        v("color", color);
        v("outlineWidth", outlineWidth);
        v("outlineColor", outlineColor);
    }

    float GetAlpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    void Submit(engine::RenderQueue& queue, const engine::Camera& camera) override;
};
