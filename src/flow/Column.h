// Column: marks a column object of a level (a drop shaft through stacked
// blocks); no fields and no behaviour.
#pragma once

#include "engine/core/Component.h"

class Column : public engine::Component {
    ENGINE_COMPONENT(Column)

public:
    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }
};
