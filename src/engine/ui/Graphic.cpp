/*
 * Converts screen-space geometry, whose y runs up, into draw-list pixels, whose y runs down, by
 * flipping about the screen height.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Screen.h"

namespace engine {

glm::mat3 Graphic::UnitToDraw(const RectLayout& layout, const Rect& sub) {
    const Mat4& m = layout.toScreen;
    float h = static_cast<float>(Screen::height());
    float top = sub.y + sub.height;
    glm::mat3 out(1);
    // u runs along the rectangle's x, v down from its top edge.
    out[0] = glm::vec3(m[0][0] * sub.width, -m[0][1] * sub.width, 0);
    out[1] = glm::vec3(-m[1][0] * sub.height, m[1][1] * sub.height, 0);
    // The unit square's origin is the top-left corner, hence sub.x paired with top.
    out[2] = glm::vec3(m[0][0] * sub.x + m[1][0] * top + m[3][0], h - (m[0][1] * sub.x + m[1][1] * top + m[3][1]), 1);
    return out;
}

Vec2 Graphic::DrawSize(const glm::mat3& t) { return {glm::length(Vec2(t[0])), glm::length(Vec2(t[1]))}; }

ScreenRect Graphic::ClipToDraw(const Rect& r) {
    // On a 1080 pixel high screen, y 100 with height 50 gives 930.
    return {r.x, static_cast<float>(Screen::height()) - (r.y + r.height), r.width, r.height};
}

}  // namespace engine
