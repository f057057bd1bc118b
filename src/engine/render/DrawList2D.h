// DrawList2D: what the UI canvas hands the renderer each frame, in back-to-
// front order. Plain data, so the UI needs no graphics API and tests can read
// what would be drawn.
//
// Coordinates are screen pixels, origin at the top-left corner, y down. Each
// item carries an affine transform that maps the unit square [0,1]x[0,1] to the
// screen, so scaled and rotated rect transforms draw as they are; the unit
// square's (0,0) is the rect's top-left corner.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <glm/mat3x3.hpp>

#include "engine/core/Math.h"

namespace engine {

class Texture;

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct DrawQuad {
    glm::mat3 transform{1};     // unit square -> screen pixels
    Vec2 size{0};               // size in pixels before the transform's rotation (for corners)
    Color color;
    float cornerRadius = 0;     // pixels; generated rounded rectangle
    bool circle = false;        // ellipse inscribed in the quad
    float outlineWidth = 0;     // pixels, drawn inside the edge
    Color outlineColor{0, 0, 0, 1};
    const Texture* texture = nullptr;
    Vec4 uv{0, 0, 1, 1};        // u0, v0, u1, v1; v0 is the rect's bottom edge (textures store rows bottom up)
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;       // 0..1
    int fillOrigin = 0;         // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom, 1 right, 2 top, 3 left
    bool fillClockwise = true;
    bool clipped = false;
    ScreenRect clip;            // scissor in pixels when clipped
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct DrawText {
    glm::mat3 transform{1};     // unit square of the text's rect -> screen pixels
    Vec2 size{0};               // the rect's size in pixels
    std::string text;           // UTF-8
    float fontSize = 32;        // pixels
    Color color;
    float outlineWidth = 0;     // pixels
    Color outlineColor{0, 0, 0, 1};
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    bool clipped = false;
    ScreenRect clip;
};

struct DrawList2D {
    std::vector<std::variant<DrawQuad, DrawText>> items;
    void Clear() { items.clear(); }
};

}  // namespace engine
