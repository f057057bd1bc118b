/*
 * Scrolls a content rectangle by writing its anchored position. OnDrag and LateUpdate each work
 * out a wanted position, ask CalculateOffset how far that lies outside the view, and pass the
 * result to SetContentPosition, which drops movement on disabled axes and raises onValueChanged.
 * OnDrag does nothing until OnBeginDrag has recorded where pointer and content started. While a
 * drag lasts, LateUpdate measures the content's speed, which then feeds the glide after release.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Resistance of elastic content pulled past an edge: it follows the finger
// less and less, and never more than a view's length.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // With a view of 100, a pull of 100 gives 1 - 1/1.55, about 35 units; a pull of 1000 gives
    // about 85.
    return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// Content without a parent is measured against the whole screen; the default identity matrix then
// makes parent units equal to screen pixels.
RectLayout ParentLayout(const RectTransform& rt) {
    if (Transform* p = rt.transform().parent()) return RectTransform::LayoutOf(p->gameObject());
    RectLayout screen;
    screen.rect = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return screen;
}

}  // namespace

// [SECTION] Geometry

const RectTransform* ScrollRect::ViewRect() const {
    if (const RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

// The view need not be the content's parent, so its corners go through screen space into the
// parent's space and are boxed there. Bounds stay zero without a view or content.
ScrollRect::Bounds ScrollRect::ViewBounds() const {
    RectTransform* ct = content.Get();
    Bounds b;
    const RectTransform* view = ViewRect();
    if (!view || !ct) return b;
    Mat4 toParent = glm::inverse(ParentLayout(*ct).toScreen);
    auto corners = view->GetWorldCorners();
    b.min = Vec2(std::numeric_limits<float>::max());
    b.max = Vec2(-std::numeric_limits<float>::max());
    for (const Vec3& c : corners) {
        Vec2 p(toParent * Vec4(c.x, c.y, 0, 1));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* ct = content.Get();
    Bounds b;
    if (!ct) return b;
    // Content corners in its parent's space: its rectangle placed at its pivot.
    const Transform& t = ct->transform();
    Mat4 local = math::TRS(Vec3(0), t.localRotation(), t.localScale());
    RectLayout parent = ParentLayout(*ct);
    RectLayout self = ct->Place(parent);
    // The origin of the content's own space is its pivot. Rotation and scale act about that point:
    // with the pivot at x = 50 and scale 2, a corner at -10 lands at 30.
    Vec2 pivotAt(glm::inverse(parent.toScreen) * self.toScreen * Vec4(0, 0, 0, 1));
    Vec2 lo = self.rect.min(), hi = self.rect.max();
    Vec2 corners[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    b.min = Vec2(std::numeric_limits<float>::max());
    b.max = Vec2(-std::numeric_limits<float>::max());
    for (Vec2 c : corners) {
        Vec2 p = pivotAt + Vec2(local * Vec4(c, 0, 1));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// The bounds are shifted by `delta` instead of the content, so callers can test a position before
// applying it.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    RectTransform* ct = content.Get();
    Vec2 offset(0);
    if (movementType == MovementType::Unrestricted || !ct) return offset;
    Bounds c = ContentBounds();
    c.min += delta;
    c.max += delta;
    Bounds v = ViewBounds();
    Vec2 excess = v.size() - c.size();
    for (int a = 0; a < 2; ++a) {
        if (excess[a] > 0) {  // smaller than the view: held about its pivot
            // Pads the box to the view's size, split by the pivot. A content of 60 in a view of
            // 100 with pivot 1 gains all 40 at its low side, so its high edge is the one held.
            c.min[a] -= excess[a] * ct->pivot[a];
            c.max[a] += excess[a] * (1 - ct->pivot[a]);
        }
    }
    if (horizontal) {
        if (c.min.x > v.min.x) offset.x = v.min.x - c.min.x;
        else if (c.max.x < v.max.x) offset.x = v.max.x - c.max.x;
    }
    if (vertical) {  // a list starts at its top, so the top edge wins
        if (c.max.y < v.max.y) offset.y = v.max.y - c.max.y;
        else if (c.min.y > v.min.y) offset.y = v.min.y - c.min.y;
    }
    return offset;
}

bool ScrollRect::ScreenToContentParent(Vec2 screen, Vec2& out) const {
    RectTransform* ct = content.Get();
    if (!ct) return false;
    // Binding to a member of the returned temporary keeps the whole layout alive for this scope.
    const Mat4& m = ParentLayout(*ct).toScreen;
    // A near-zero determinant means the parent is flattened on screen and has no usable inverse;
    // `out` is then left untouched.
    if (std::abs(m[0][0] * m[1][1] - m[0][1] * m[1][0]) < 1e-12f) return false;
    out = Vec2(glm::inverse(m) * Vec4(screen, 0, 1));
    return true;
}

void ScrollRect::SetContentPosition(Vec2 position) {
    RectTransform* ct = content.Get();
    if (!ct) return;
    Vec2 current = ct->anchoredPosition;
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    // Listeners hear only of real changes, and only after the new position is in place.
    if (position == current) return;
    ct->anchoredPosition = position;
    onValueChanged.Raise(normalizedPosition());
}

// [SECTION] Normalized position

Vec2 ScrollRect::normalizedPosition() const {
    RectTransform* ct = content.Get();
    Vec2 out(0);
    if (!ct) return out;
    Bounds c = ContentBounds(), v = ViewBounds();
    for (int a = 0; a < 2; ++a) {
        float hidden = c.size()[a] - v.size()[a];
        // With 200 units hidden and the content's low edge 50 below the view's, the result is
        // 0.25. The test also keeps a fitting axis from dividing by zero.
        if (hidden > 0) out[a] = (v.min[a] - c.min[a]) / hidden;
    }
    return out;
}

void ScrollRect::SetNormalizedAxis(int axis, float value) {
    RectTransform* ct = content.Get();
    if (!ct) return;
    Bounds c = ContentBounds(), v = ViewBounds();
    float hidden = c.size()[axis] - v.size()[axis];
    if (hidden <= 0) return;
    // Inverts normalizedPosition: finds where the content's low edge must be for `value` and moves
    // by the difference. Neither the range of `value` nor the axis switches are checked here.
    float delta = v.min[axis] - value * hidden - c.min[axis];
    if (delta == 0) return;
    ct->anchoredPosition[axis] += delta;
    onValueChanged.Raise(normalizedPosition());
}

// Each axis raises its own event, so a change of both reports x first with the old y.
void ScrollRect::SetNormalizedPosition(Vec2 p) {
    SetNormalizedAxis(0, p.x);
    SetNormalizedAxis(1, p.y);
}
void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedAxis(0, x); }
void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedAxis(1, y); }

// [SECTION] Dragging

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = Vec2(0); }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* ct = content.Get();
    if (!isActiveAndEnabled() || !ct) return;
    if (!ScreenToContentParent(data.position, pointerStart_)) return;
    contentStart_ = ct->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* ct = content.Get();
    if (!dragging_ || !isActiveAndEnabled() || !ct) return;
    Vec2 cursor;
    if (!ScreenToContentParent(data.position, cursor)) return;
    // Measured from the start of the drag, not from the last event, so resistance applied earlier
    // is not counted again.
    Vec2 position = contentStart_ + (cursor - pointerStart_);
    Vec2 offset = CalculateOffset(position - ct->anchoredPosition);
    position += offset;
    // `position` now sits exactly on the edge. Elastic content gets back a reduced part of the
    // overshoot: 100 past a view of 100 ends about 35 past.
    if (movementType == MovementType::Elastic) {
        Bounds v = ViewBounds();
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0) position[a] -= RubberDelta(offset[a], v.size()[a]);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
    // Otherwise a drag cut short by disabling would still count as running once the component is
    // enabled again.
    dragging_ = false;
    velocity_ = Vec2(0);
}

// [SECTION] Frame

void ScrollRect::LateUpdate() {
    RectTransform* ct = content.Get();
    if (!ct) return;
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    if (!horizontal) velocity_.x = 0;
    if (!vertical) velocity_.y = 0;
    Vec2 offset = CalculateOffset(Vec2(0));
    if (!dragging_ && (offset != Vec2(0) || velocity_ != Vec2(0))) {
        Vec2 position = ct->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity_[a];
                // The spring's target is the edge itself, and the current speed is carried in, so
                // a fast glide runs on into the spring without a jump.
                position[a] = math::SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, dt);
                if (std::abs(speed) < 1) speed = 0;
                velocity_[a] = speed;
            } else if (inertia) {
                // The power makes the decay independent of frame rate: at 0.135, a speed of 1000
                // is 135 after one second, whether taken in one step or many.
                velocity_[a] *= std::pow(math::Clamp01(decelerationRate), dt);
                if (std::abs(velocity_[a]) < 1) velocity_[a] = 0;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0;
            }
        }
        // Corrects the proposed position before it is applied, so clamped content is not shown
        // past an edge.
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - ct->anchoredPosition);
        SetContentPosition(position);
    }
    if (dragging_ && inertia && hasPrevious_) {
        Vec2 measured = (ct->anchoredPosition - previousPosition_) / dt;
        // Smooths out uneven frames: a frame of 0.02 s takes in 20% of the new reading, and one of
        // 0.1 s or longer takes it whole.
        velocity_ = glm::mix(velocity_, measured, std::min(1.0f, dt * 10));
    }
    // Recorded outside drags too, so the first dragged frame has a recent position to compare
    // with.
    previousPosition_ = ct->anchoredPosition;
    hasPrevious_ = true;
}

}  // namespace engine
