// ScoreTextSpawner: the scene singleton that spawns floating score texts from
// one template, where something paid out.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "effects/ScoreText.h"

class ScoreTextSpawner : public engine::Component {
    ENGINE_COMPONENT(ScoreTextSpawner)

public:
    static ScoreTextSpawner* Instance;

    engine::Ref<ScoreText> scoreTextPrefab;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("scoreTextPrefab", scoreTextPrefab, engine::kRequired);
    }

    // A copy of the template at worldPosition, upright, playing `value`.
    void ShowText(engine::Vec3 worldPosition, engine::Color color, const std::string& value);

protected:
    void Awake() override;
    void OnDestroy() override;
};
