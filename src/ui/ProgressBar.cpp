/*
 * Shows a value as a horizontal bar, through anchors for a sliced fill or the fill amount for a
 * filled one. Awake caches the rects and the normal colour that the other methods rely on. Fill
 * tweens use the fill's id and the pop uses the area's id, so either can be killed without
 * stopping the other.
 */
#include "ui/ProgressBar.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTweens.h"
#include "util/Utilities.h"

namespace {
constexpr float kNearlyEmpty = 0.07f;
constexpr float kPopScale = 1.01f;
}  // namespace

void ProgressBar::Awake() {
    if (!fill) return;
    fillRect = fill->gameObject().GetComponent<engine::RectTransform>();
    engine::Transform* parent = fill->transform().parent();
    // Stays empty when the fill has no parent, and then Pop does nothing.
    fillArea = parent ? parent->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    initialColor = fill->color;
}

// The value is not carried over between types, as each stores it in a different place; set the
// fill again after a change.
void ProgressBar::SetType(Type newType) {
    type = newType;
    Initialize();
}

void ProgressBar::SetDirection(Direction newDirection) {
    direction = newDirection;
    Initialize();
}

// For a sliced fill only the anchor at the fixed edge is pinned; the opposite one holds the value
// and is left to the update methods. A filled image instead spans the whole area and is cut by its
// fill amount.
void ProgressBar::Initialize() {
    if (!fill || !fillRect) return;
    if (type == Type::Sliced) {
        fill->type = engine::Image::Type::Sliced;
        if (direction == Direction::RightToLeft)
            fillRect->anchorMax.x = 1;
        else
            fillRect->anchorMin.x = 0;
        return;
    }
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::Image::FillMethod::Horizontal;
    fillRect->anchorMin = {0, 0};
    fillRect->anchorMax = {1, 1};
    fill->fillOrigin =
        direction == Direction::RightToLeft ? engine::Image::Right : engine::Image::Left;
}

void ProgressBar::UpdateFillNow(float v) {
    if (!fill || !fillRect) return;
    if (type == Type::Filled) {
        fill->SetFillAmount(v);
        return;
    }
    // For v = 0.3, right to left spans anchors 0.7 to 1, and left to right spans 0 to 0.3.
    if (direction == Direction::RightToLeft)
        fillRect->anchorMin.x = 1 - v;
    else
        fillRect->anchorMax.x = v;
    FixScale(v);
}

void ProgressBar::UpdateFillAnimated(float v) {
    if (!fill || !fillRect) return;
    Pop();
    // Stops an earlier fill still in progress, so the new tween starts from the anchor's current
    // position and is the only one moving it.
    engine::Tween::Kill(engine::TweenId(*fill));
    if (type == Type::Filled) {
        // A filled bar jumps to its value at once; only the pop is animated.
        fill->SetFillAmount(v);
        return;
    }
    engine::RectTransform& rt = *fillRect;
    if (direction == Direction::RightToLeft) {
        engine::Tween::To<float>(
            rt, [&rt] { return rt.anchorMin.x; }, [&rt](float x) { rt.anchorMin.x = x; }, 1 - v,
            fillDuration)
            .SetId(engine::TweenId(*fill));
    } else {
        engine::Tween::To<float>(
            rt, [&rt] { return rt.anchorMax.x; }, [&rt](float x) { rt.anchorMax.x = x; }, v,
            fillDuration)
            .SetId(engine::TweenId(*fill));
    }
    // Uses the target value, so the squash is applied immediately and not in step with the moving
    // anchor.
    FixScale(v);
}

// The area grows for 0.1 s and shrinks for 0.2 s, while the colour returns over 0.3 s, so the
// whole runs 0.4 s. It returns to the colour saved in Awake, so a pop that interrupts another does
// not keep a half-highlighted colour. The caller must have checked fill.
void ProgressBar::Pop() {
    if (!fillArea) return;
    engine::Tween::Kill(engine::TweenId(*fillArea));
    engine::Transform& area = fillArea->transform();
    engine::Tween::Sequence()
        .Append(engine::Tween::Scale(area, kPopScale, 0.1f))
        .Join(engine::ui::DoColor(*fill, highlightColor, 0.1f))
        .Append(engine::Tween::Scale(area, 1.0f, 0.2f))
        .Join(engine::ui::DoColor(*fill, initialColor, 0.3f))
        .SetId(engine::TweenId(*fillArea))
        .SetTarget(*fillArea);
}

void ProgressBar::FixScale(float v) {
    engine::Transform& t = fillRect->transform();
    engine::Vec3 s = t.localScale();
    if (v <= kNearlyEmpty) {
        // Maps 0 to 0.07 onto a y scale of 0.5 to 1: v = 0.035 gives 0.75.
        s.y = Utilities::Remap(v, 0, kNearlyEmpty, 0.5f, 1, false);
        t.SetLocalScale(s);
    } else if (s.y != 1) {
        s.y = 1;
        t.SetLocalScale(s);
    }
}

void ProgressBar::ShowProgressBarNow() {
    // The fill stays where the killed tween had brought it, not at its target.
    if (fill) engine::Tween::Kill(engine::TweenId(*fill));
    gameObject().SetActive(true);
}

void ProgressBar::HideProgressBarNow() {
    if (fill) engine::Tween::Kill(engine::TweenId(*fill));
    gameObject().SetActive(false);
}
