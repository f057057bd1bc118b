// Graphic: the base of everything a canvas draws and raycasts (images, texts).
//
// A graphic draws its object's rectangle. Its colour is multiplied by the
// alpha of the canvas groups above it. It receives raycasts while
// `raycastTarget` is set, it is active and enabled, and no canvas group above
// blocks them; the colour's alpha does not matter (an invisible image still
// catches the pointer, which is how full-screen blockers are made).
#pragma once

#include <glm/mat3x3.hpp>

#include "engine/core/Component.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"

namespace engine {

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    template <class V>
    void Reflect(V& v) {
        v("color", color);
        v("raycastTarget", raycastTarget);
    }

    // Plain accessors, the faces tweens drive.
    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    float GetAlpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    // Appends what this graphic draws.
    virtual void Populate(DrawList2D& list, const GraphicContext& context, const Canvas& canvas) const = 0;
    // Whether a point of the object's space (origin at the pivot) hits it.
    virtual bool HitTest(Vec2 local, const Rect& rect) const { return rect.Contains(local); }

    // The affine map from the unit square of `sub` (a rectangle of the object's
    // space; u right, v down) to draw-list pixels (top-left origin).
    static glm::mat3 UnitToDraw(const RectLayout& layout, const Rect& sub);
    // Pixel size of that square on screen, before rotation.
    static Vec2 DrawSize(const glm::mat3& unitToDraw);
    // A screen rectangle (bottom-left origin) as a draw-list scissor.
    static ScreenRect ClipToDraw(const Rect& screen);
};

}  // namespace engine
