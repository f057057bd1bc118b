// Scroll snapping: the content moves so that an entry lines up with the
// scroll view's origin, at once or tweened, within the range it can scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiFixture.h"
#include "util/Utilities.h"

namespace {

using engine::Vec2;

// A 400×400 view with a 400×1200 list hanging from its top edge (it can
// travel 800 units up) and six 200-high rows in it; row k's centre starts
// 100 − 200k below the view's centre.
class Snapping : public engine::test::UiFixture {
protected:
    Snapping() {
        engine::GameObject& view = Box("View", {0, 0}, {400, 400}).gameObject();
        scroll = &view.AddComponent<engine::ScrollRect>();
        content = &Rect("Content", {0, 0}, {0, 1200}, &view);
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        scroll->content = content;
        scroll->horizontal = false;
        for (int k = 0; k < 6; ++k) {
            engine::RectTransform& row = Rect("Row " + std::to_string(k), {0, -100.0f - 200.0f * k},
                                              {400, 200}, &content->gameObject());
            row.anchorMin = row.anchorMax = {0.5f, 1};
            rows.push_back(&row.transform());
        }
        Frame();
    }
    ~Snapping() override {
        engine::Time::SetTimeScale(1);
        engine::Tween::KillAll();
    }
    Vec2 At() const { return content->anchoredPosition; }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::vector<engine::Transform*> rows;
};

TEST_F(Snapping, SnapsNowMoveTheContentWithinItsRangeAndKeepTheOtherAxis) {
    struct Case {
        int row;
        float y;  // the content's anchored y after the snap
    };
    // Row 0 would need -100 and row 5 900: both past an end, so clamped.
    for (Case c : {Case{2, 300}, Case{0, 0}, Case{1, 100}, Case{5, 800}, Case{4, 700}}) {
        SCOPED_TRACE(c.row);
        content->anchoredPosition.x = 7;  // not scrollable: the content is as wide as the view
        Utilities::SnapVerticallyNow(*scroll, *rows[static_cast<std::size_t>(c.row)]);
        EXPECT_NEAR(At().y, c.y, 1e-3f);
        EXPECT_EQ(At().x, 7);
        Utilities::SnapHorizontallyNow(*scroll, *rows[static_cast<std::size_t>(c.row)]);
        EXPECT_NEAR(At().y, c.y, 1e-3f);
        EXPECT_EQ(At().x, 7);  // an axis whose content fits never moves
        Utilities::SnapNow(*scroll, *rows[0]);
        EXPECT_NEAR(At().y, 0, 1e-3f);
        EXPECT_EQ(At().x, 7);
    }
}

TEST_F(Snapping, TheSnapLinesTheRowUpWithTheViewOrigin) {
    Utilities::SnapVerticallyNow(*scroll, *rows[3]);
    Frame();
    auto viewCorners =
        scroll->gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners();
    auto rowCorners =
        rows[3]->gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners();
    EXPECT_NEAR((viewCorners[0].y + viewCorners[1].y) / 2, (rowCorners[0].y + rowCorners[1].y) / 2,
                1e-3f);
}

TEST_F(Snapping, AnAnimatedSnapTweensTheAxisOnUnscaledTime) {
    engine::Time::SetTimeScale(0);  // a paused game still scrolls
    content->anchoredPosition.x = 7;
    engine::Sequence snap =
        Utilities::SnapVerticallyAnimated(*scroll, *rows[3], 0.5f, engine::Ease::Linear);
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_NEAR(At().y, 250, 1.0f);
    EXPECT_TRUE(snap.IsActive());
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_NEAR(At().y, 500, 1e-3f);
    EXPECT_EQ(At().x, 7);
    EXPECT_FALSE(snap.IsActive());
}

TEST_F(Snapping, ANewSnapKillsTheRunningOne) {
    engine::Sequence first =
        Utilities::SnapVerticallyAnimated(*scroll, *rows[5], 0.5f, engine::Ease::Linear);
    for (int i = 0; i < 5; ++i) Frame();
    Utilities::SnapVerticallyNow(*scroll, *rows[1]);
    EXPECT_FALSE(first.IsActive());
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_NEAR(At().y, 100, 1e-3f);

    engine::Sequence second =
        Utilities::SnapVerticallyAnimated(*scroll, *rows[4], 0.5f, engine::Ease::Linear);
    Frame();
    engine::Sequence third =
        Utilities::SnapVerticallyAnimated(*scroll, *rows[2], 0.5f, engine::Ease::Linear);
    EXPECT_FALSE(second.IsActive());
    EXPECT_TRUE(third.IsActive());
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_NEAR(At().y, 300, 1e-3f);
}

TEST_F(Snapping, AnAnimatedSnapStopsWhenTheViewLeavesItsRange) {
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;  // nothing else moves it
    engine::Sequence snap =
        Utilities::SnapVerticallyAnimated(*scroll, *rows[5], 1.0f, engine::Ease::Linear);
    for (int i = 0; i < 30; ++i) Frame();  // halfway: about 400
    content->sizeDelta.y = 600;            // now only 200 can scroll
    Frame();
    float stopped = At().y;
    EXPECT_FALSE(snap.IsActive());
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(At().y, stopped);
}

TEST_F(Snapping, AScrollViewWithoutContentIsLeftAlone) {
    scroll->content = nullptr;
    Utilities::SnapNow(*scroll, *rows[2]);
    Utilities::SnapHorizontallyAnimated(*scroll, *rows[2], 0.5f, engine::Ease::Linear);
    Frame();
    EXPECT_EQ(At(), Vec2(0, 0));
}

}  // namespace
