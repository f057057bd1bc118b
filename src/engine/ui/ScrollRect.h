// ScrollRect: a scroll view. Dragging moves its content inside its viewport;
// on release the content glides on (inertia) and, past an edge, springs back
// (elastic) or never passes it at all (clamped).
//
// The content's anchored position is what moves. Bounds are compared in the
// content's parent space; a content smaller than the viewport is kept in place
// about its pivot. While dragged elastic content can be pulled past an edge
// with growing resistance. Motion uses unscaled time, so a paused game still
// scrolls. The drag handlers are public: a button inside the view forwards its
// drags here so the list still scrolls when a drag starts on the button.
#pragma once

#include "engine/core/EnumNames.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    ENGINE_COMPONENT(ScrollRect)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // this object's rectangle when unset
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;       // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of the speed kept after one second
    Event<Vec2> onValueChanged;       // the normalized position, when it moved

    template <class V>
    void Reflect(V& v) {
        v("content", content);
        v("viewport", viewport);
        v("horizontal", horizontal);
        v("vertical", vertical);
        v("movementType", movementType);
        v("elasticity", elasticity);
        v("inertia", inertia);
        v("decelerationRate", decelerationRate);
    }

    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    // 0 at the left / bottom edge, 1 at the right / top; 0 when the content fits.
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float x);
    void SetVerticalNormalizedPosition(float y);
    // Stops any glide or spring at once.
    void StopMovement() { velocity_ = Vec2(0); }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vec2 min{0}, max{0};
        Vec2 size() const { return max - min; }
    };
    const RectTransform* ViewRect() const;
    // Both in the content's parent space.
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;
    // How far the content must move (in its parent space) to be inside the view
    // after moving by `delta`.
    Vec2 CalculateOffset(Vec2 delta) const;
    bool ScreenToContentParent(Vec2 screen, Vec2& out) const;
    void SetContentPosition(Vec2 position);
    void SetNormalizedAxis(int axis, float value);

    Vec2 velocity_{0};
    bool dragging_ = false;
    Vec2 pointerStart_{0};
    Vec2 contentStart_{0};
    Vec2 previousPosition_{0};
    bool hasPrevious_ = false;
};

template <>
struct EnumNames<ScrollRect::MovementType> {
    static constexpr EnumName<ScrollRect::MovementType> values[] = {
        {ScrollRect::MovementType::Unrestricted, "Unrestricted"},
        {ScrollRect::MovementType::Elastic, "Elastic"},
        {ScrollRect::MovementType::Clamped, "Clamped"}};
};

}  // namespace engine
