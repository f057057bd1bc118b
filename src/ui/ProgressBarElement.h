// ProgressBarElement: one segment of a segmented bar, drawn with the filled
// sprite once completed and with the outline sprite before.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

class ProgressBarElement : public engine::Component {
    ENGINE_COMPONENT(ProgressBarElement)

public:
    // Sprite of a completed segment.
    std::string fiiled;
    // Sprite of a segment not completed.
    std::string stroke;
    engine::Ref<engine::Image> baseImage;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("fiiled", fiiled);
        v("stroke", stroke);
        v("baseImage", baseImage);
    }

    void SetComleted();
    void SetNotComleted();
    bool IsShownCompleted() const { return baseImage && baseImage->sprite == fiiled; }
};
