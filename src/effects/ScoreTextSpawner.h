// ScoreTextSpawner: the scene singleton that spawns floating score texts from
// one template, where something paid out. Payouts of one fall come a block
// apart, faster than a text floats away, so a gold amount ("$7") shown while
// the last one of the same colour nearby still floats is added to it and
// that text starts again from the new place ("$14"): one fall reads as one
// growing sum instead of a pile of overlapping texts. Other texts are
// spawned as they come.
#pragma once

#include <cstdint>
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
        v("mergeDistance", mergeDistance);
        v("lift", lift);
    }

    // Payouts this close (world units) to a floating one of the same colour join it.
    float mergeDistance = 2.5f;
    // A text starts this far above the payout point (world units), clear of
    // the falling weapon's own labels.
    float lift = 0;

    // A copy of the template at worldPosition, upright, playing `value`; or
    // the floating text it joins.
    void ShowText(engine::Vec3 worldPosition, engine::Color color, const std::string& value);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The last gold text shown, while it floats.
    engine::Ref<ScoreText> last_;
    engine::Vec3 lastAt_{0};
    engine::Color lastColor_{0, 0, 0, 0};
    std::uint64_t lastAmount_ = 0;
    double lastShownAt_ = -1;
};
