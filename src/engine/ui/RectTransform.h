// RectTransform: the rectangle of a UI object, placed relative to its parent's
// rectangle by anchors, offsets and a pivot.
//
// It lives next to the engine Transform of the same object: the Transform gives
// the tree, the local rotation and the local scale (applied about the pivot);
// the RectTransform gives the position and size. The Transform's local position
// is not used by the UI. Units are canvas units (the reference resolution's
// pixels), y up, so an offsetMin is the bottom-left edge. An object without a
// RectTransform inside a canvas takes its parent's rectangle unchanged.
//
// "Screen" below means screen pixels with the origin at the bottom-left corner
// and y up, the same space as mouse positions and camera screen points.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;

// An axis-aligned rectangle; (x, y) is its bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a UI object is: its rectangle (relative to its pivot) and the matrix
// from that space to the screen.
struct RectLayout {
    Mat4 toScreen{1};
    Rect rect;
    const Canvas* canvas = nullptr;  // the root canvas above, or null outside any canvas
};

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    enum class Axis { Horizontal, Vertical };

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot relative to the anchors' reference point
    Vec2 sizeDelta{100, 100};     // size minus the anchors' span
    Vec2 pivot{0.5f, 0.5f};

    template <class V>
    void Reflect(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
        v("pivot", pivot);
    }

    // Plain accessors, the faces tweens drive.
    Vec2 GetAnchoredPosition() const { return anchoredPosition; }
    void SetAnchoredPosition(Vec2 p) { anchoredPosition = p; }

    // Edges relative to the anchors: bottom-left and top-right.
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1) - pivot); }
    // Move one edge and keep the other where it is.
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);
    // Sets the size along an axis, keeping the anchors and the pivot's place.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in this object's space (origin at the pivot).
    Rect rect() const { return Layout().rect; }
    RectLayout Layout() const;
    // Screen corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    // Screen point into this object's space (origin at the pivot).
    Vec2 ScreenToLocal(Vec2 screen) const;
    bool ContainsScreenPoint(Vec2 screen) const;

    // The layout of a child placed by this rectangle inside `parent`.
    RectLayout Place(const RectLayout& parent) const;
    // The layout of any object: walks up to the canvas.
    static RectLayout LayoutOf(const GameObject& object);
};

}  // namespace engine
