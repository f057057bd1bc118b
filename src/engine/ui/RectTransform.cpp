/*
 * Computes where a rectangle lies from its anchors, pivot, offsets and parent. LayoutOf recurses
 * up to the root canvas, or to the screen when there is none, and Place then applies one level at
 * a time on the way back down. The corner and point queries each work out the layout afresh, so
 * they see the current field values.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Moves the lower-left edges and leaves the upper-right ones in place. With pivot 0.5, a shift of
// 10 shrinks the size by 10 and moves the pivot by 5.
void RectTransform::SetOffsetMin(Vec2 value) {
    Vec2 offset = value - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (Vec2(1) - pivot);
}

void RectTransform::SetOffsetMax(Vec2 value) {
    Vec2 offset = value - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    RectLayout parent;
    if (Transform* p = transform().parent()) parent = LayoutOf(p->gameObject());
    float parentSize = i == 0 ? parent.rect.width : parent.rect.height;
    // Only the part the anchors do not supply is stored: in a parent 200 wide with anchors 0 and
    // 1, a size of 150 gives -50.
    sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

RectLayout RectTransform::Place(const RectLayout& parent) const {
    Vec2 parentSize = parent.rect.size();
    Vec2 anchorLo = parent.rect.min() + anchorMin * parentSize;
    Vec2 anchorHi = parent.rect.min() + anchorMax * parentSize;
    Vec2 size = anchorHi - anchorLo + sizeDelta;
    // For a parent spanning -100 to 100, anchors 0 and 1, sizeDelta -20 and pivot 0.5, the size is
    // 180, the pivot lands at 0 and the rect starts at -90.
    Vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * pivot + anchoredPosition;

    const Transform& t = transform();
    RectLayout out;
    if (t.localRotation() == Quat(1, 0, 0, 0) && t.localScale() == Vec3(1)) {
        out.toScreen = parent.toScreen;  // the common case: a translation only
        // Goes through the parent's full matrix, so its rotation and scale still affect where the
        // pivot lands.
        out.toScreen[3] = parent.toScreen * Vec4(pivotAt, 0, 1);
    } else {
        out.toScreen = parent.toScreen * math::TRS(Vec3(pivotAt, 0), t.localRotation(), t.localScale());
    }
    out.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    out.canvas = parent.canvas;
    return out;
}

RectLayout RectTransform::LayoutOf(const GameObject& object) {
    const Canvas* canvas = object.GetComponent<Canvas>();
    const Transform* parent = object.transform().parent();
    // Ends the recursion; a canvas that is not a root is placed like any other object.
    if (canvas && canvas->isRootCanvas()) return canvas->RootLayout();
    if (!parent) {
        // Outside any canvas: the screen itself, one unit a pixel.
        RectLayout screen;
        screen.rect = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
        if (auto* rt = object.GetComponent<RectTransform>()) return rt->Place(screen);
        return screen;
    }
    RectLayout above = LayoutOf(parent->gameObject());
    if (auto* rt = object.GetComponent<RectTransform>()) return rt->Place(above);
    // An object without a RectTransform passes its parent's layout on unchanged.
    return above;
}

RectLayout RectTransform::Layout() const { return LayoutOf(gameObject()); }

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    RectLayout l = Layout();
    Vec2 lo = l.rect.min(), hi = l.rect.max();
    // Clockwise from the lower left, before any rotation or flip.
    Vec2 local[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    std::array<Vec3, 4> out;
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = Vec3(l.toScreen * Vec4(local[i], 0, 1));
    return out;
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
    RectLayout l = Layout();
    return Vec2(glm::inverse(l.toScreen) * Vec4(screen, 0, 1));
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    RectLayout l = Layout();
    // Testing in the object's own space keeps the check exact for rotated rectangles.
    return l.rect.Contains(Vec2(glm::inverse(l.toScreen) * Vec4(screen, 0, 1)));
}

}  // namespace engine
