/*
 * Drives a TutorialView frame by frame and checks how its finger moves and how the view reacts to
 * a tap. View() builds the view with its finger and path points, Frame() and Seconds() advance the
 * scene, and Finger() reads back the resulting position. Views stay in the fixture's scene, so a
 * test can build a second one beside the first.
 */
#include "ui/TutorialView.h"

#include <gtest/gtest.h>

#include "UiTestScene.h"

namespace uitest {
namespace {

class TutorialViewTest : public UiTestScene {
protected:
    // The batch delays waking until this function returns, so the view wakes with its finger and
    // path already filled in. The area is fully transparent yet spans the 1080×1920 canvas, which
    // lets it receive the tap at {200, 200}.
    TutorialView& View(std::vector<engine::Vec2> points) {
        engine::AwakeBatch batch(scene);
        engine::Image& area = Box("Tutorial", {0, 0}, {1080, 1920});
        area.color = {0, 0, 0, 0};
        fingerRect = &Rect("Finger", {0, 0}, {80, 80}, &area.gameObject());
        auto& view = area.gameObject().AddComponent<TutorialView>();
        view.finger = fingerRect->transform();
        for (std::size_t i = 0; i < points.size(); ++i)
            view.path.emplace_back(
                Rect("Point " + std::to_string(i), points[i], {1, 1}, &area.gameObject())
                    .transform());
        return view;
    }
    engine::Vec2 Finger() const { return fingerRect->anchoredPosition; }

    engine::RectTransform* fingerRect = nullptr;
};

TEST_F(TutorialViewTest, TheFingerCyclesThroughItsPathForever) {
    TutorialView& view = View({{0, 0}, {300, 0}, {300, 300}});
    Frame();
    EXPECT_TRUE(view.IsPlaying());
    Seconds(0.7f);  // 300 units at 500 per second, and a little on
    EXPECT_GE(view.currentPointIndex, 2);
    Seconds(2.5f);
    EXPECT_LE(Finger().x, 300.01f);
    EXPECT_LE(Finger().y, 300.01f);
    EXPECT_GE(Finger().x, -0.01f);
    bool visitedStart = false;
    // One frame moves the finger about 8.3 units (500 / 60), so a pass through the start cannot
    // slip between samples that accept a distance below 10.
    for (int i = 0; i < 200; ++i) {
        Frame();
        visitedStart = visitedStart || glm::length(Finger()) < 10;
    }
    EXPECT_TRUE(visitedStart);

    view.Stop();
    const engine::Vec2 stopped = Finger();
    Seconds(0.5f);
    EXPECT_EQ(Finger(), stopped);
}

TEST_F(TutorialViewTest, AOnePointPathHoldsTheFingerOnItAndAnEmptyOneIsHarmless) {
    TutorialView& one = View({{100, 50}});
    Seconds(1.0f);
    EXPECT_NEAR(glm::distance(Finger(), engine::Vec2(100, 50)), 0, 1e-3f);
    Seconds(0.5f);
    EXPECT_NEAR(glm::distance(Finger(), engine::Vec2(100, 50)), 0, 1e-3f) << "never steps past it";
    EXPECT_EQ(one.currentPointIndex, 0);

    // Building another view repoints fingerRect, so Finger() reads the new finger from here on.
    TutorialView& none = View({});
    Seconds(0.2f);
    EXPECT_EQ(Finger(), engine::Vec2(0, 0));
    EXPECT_TRUE(none.gameObject().activeSelf());
}

TEST_F(TutorialViewTest, TappingTheViewHidesIt) {
    TutorialView& view = View({{0, 0}, {100, 0}});
    Frame();
    engine::LogCapture log;
    Press(ScreenPoint({200, 200}));
    EXPECT_FALSE(view.gameObject().activeSelf());
    EXPECT_TRUE(log.Contains("Tutorial Was Clicked."));
    view.Show();
    EXPECT_TRUE(view.gameObject().activeSelf());
}

}  // namespace
}  // namespace uitest
