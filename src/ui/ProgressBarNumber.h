// ProgressBarNumber: the number at one end of a segmented bar.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

class ProgressBarNumber : public engine::Component {
    ENGINE_COMPONENT(ProgressBarNumber)

public:
    engine::Ref<engine::Text> text;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("text", text);
    }

    // The label shows value in plain decimal.
    void SetNumber(int value);
};
