// LayoutRect: the layout rectangle every cell item carries. A cell pins its
// child's upper anchor to (0, 0) when it takes the child, then puts the child
// at its own origin; the anchors matter only if the item is laid out inside a
// rectangle of its own. Item and obstacle templates are refused without one
// (Grid::ValidateTemplate).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class LayoutRect : public engine::Component {
    ENGINE_COMPONENT(LayoutRect)

public:
    // Lower and upper anchors, as fractions of the parent rectangle.
    engine::Vec2 anchorMin{0.5f, 0.5f};
    engine::Vec2 anchorMax{0.5f, 0.5f};

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
    }
};
