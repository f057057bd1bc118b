// ScoreText: a floating world-space text (the gold earned, "$15") that
// appears where something paid out, rises in the camera's frame, shrinks and
// fades, then destroys itself. While it lives it is a child of the camera, so
// it moves with the view, and it turns each frame to face the camera, tilting
// only about x.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "effects/WorldSpaceText.h"

class ScoreText : public engine::Component {
    ENGINE_COMPONENT(ScoreText)

public:
    engine::Ref<WorldSpaceText> text;
    // How far the text rises, in the camera's local units.
    float moveUpDistance = 2;
    // Duration of the rise, shrink and fade, in seconds.
    float animTime = 0.5f;
    // The uniform scale the text shrinks (or grows) to.
    float scale = 0.5f;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("text", text);
        v("moveUpDistance", moveUpDistance);
        v("animTime", animTime);
        v("scale", scale);
    }

    // Sets text and colour, then PlayLocal(position).
    void SetTextAndPlay(engine::Vec3 position, engine::Color color, const std::string& value);
    // Runs the float-away animation from the world position.
    void PlayLocal(engine::Vec3 position);
    // Deactivates the text's object.
    void Initialize();

protected:
    void Update() override;
};
