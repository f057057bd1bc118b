/*
 * Exercises the two kinds of progress bar. The first fixture builds a continuous bar from an area
 * and a fill image, and its tests read the fill's anchors, scale and colour after immediate and
 * animated updates. The second builds a segmented bar from two templates and reads its children
 * back as a list of strings. In both, the references between parts are set before the bar is used.
 */
#include "ui/ProgressBar.h"

#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/core/GameObject.h"
#include "ui/ProgressBarElements.h"

namespace uitest {
namespace {

// The fill and area pointers refer to the bar built last, so a test that makes a second bar can no
// longer check the first one through them.
class ProgressBarTest : public UiTestScene {
protected:
    // The type and direction are set after MakeBar has returned, when its batch has ended and the
    // bar is fully wired.
    ProgressBar& Bar(ProgressBar::Type type, ProgressBar::Direction direction) {
        ProgressBar& bar = MakeBar();
        bar.SetType(type);
        bar.SetDirection(direction);
        return bar;
    }
    ProgressBar& MakeBar() {
        // The batch spans the whole function, so the bar wakes with its fill and duration already
        // assigned.
        engine::AwakeBatch batch(scene);
        engine::RectTransform& barArea = Rect("Area", {0, 0}, {600, 60});
        engine::Image& fillImage = Box("Fill", {0, 0}, {0, 0}, &barArea.gameObject());
        fillImage.color = {0, 1, 0, 1};
        fill = fillImage.gameObject().GetComponent<engine::RectTransform>();
        // With zero size and anchors from 0 to 1 the fill covers the whole area, and moving one
        // anchor's x then sets the filled share directly.
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
        auto& bar = barArea.gameObject().AddComponent<ProgressBar>();
        bar.fill = fillImage;
        bar.fillDuration = 1;
        area = &barArea;
        return bar;
    }
    float YScale() const { return fill->transform().localScale().y; }

    engine::RectTransform* area = nullptr;
    engine::RectTransform* fill = nullptr;
};

TEST_F(ProgressBarTest, ASlicedBarMovesOneEdgeAndSquashesWhenNearlyEmpty) {
    struct Step {
        float value;
        float edge;
        float yScale;
    };
    // The height drops only near the empty end: 0.5 keeps full height, 0 gives half, and 0.035
    // gives 0.75, midway between them. The last step goes back to 0.5 to show that the squash is
    // undone.
    const Step ltr[] = {{0.5f, 0.5f, 1}, {0.035f, 0.035f, 0.75f}, {0, 0, 0.5f}, {0.5f, 0.5f, 1}};
    ProgressBar& left = Bar(ProgressBar::Type::Sliced, ProgressBar::Direction::LeftToRight);
    for (const Step& s : ltr) {
        left.UpdateFillNow(s.value);
        EXPECT_FLOAT_EQ(fill->anchorMax.x, s.edge) << s.value;
        EXPECT_FLOAT_EQ(fill->anchorMin.x, 0) << s.value;
        EXPECT_NEAR(YScale(), s.yScale, 1e-5f) << s.value;
    }
    ProgressBar& right = Bar(ProgressBar::Type::Sliced, ProgressBar::Direction::RightToLeft);
    // The right edge stays at 1 and the left edge moves to 1 - 0.25 = 0.75.
    right.UpdateFillNow(0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMin.x, 0.75f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);
}

TEST_F(ProgressBarTest, AnAnimatedSlicedFillGlidesThereAndPopsTheBar) {
    ProgressBar& bar = Bar(ProgressBar::Type::Sliced, ProgressBar::Direction::LeftToRight);
    bar.UpdateFillNow(0.2f);
    bar.UpdateFillAnimated(0.8f);
    // A tenth of the 1 s fill: the edge has left 0.2 but not reached 0.8, and the pop and the
    // flash are both under way.
    Seconds(0.1f);
    EXPECT_GT(fill->anchorMax.x, 0.2f);
    EXPECT_LT(fill->anchorMax.x, 0.8f);
    EXPECT_GT(area->transform().localScale().x, 1.0f);
    EXPECT_NE(bar.fill->color, (engine::Color{0, 1, 0, 1})) << "the fill flashes";
    // 1.1 s in total, past the fill duration, so the edge is at its target and the scale and
    // colour are back to their resting values.
    Seconds(1.0f);
    EXPECT_NEAR(fill->anchorMax.x, 0.8f, 1e-5f);
    EXPECT_NEAR(area->transform().localScale().x, 1.0f, 1e-5f);
    EXPECT_EQ(bar.fill->color, (engine::Color{0, 1, 0, 1}));
}

TEST_F(ProgressBarTest, AFilledBarSetsItsAmountAtOnceWithoutScaleFix) {
    ProgressBar& bar = Bar(ProgressBar::Type::Filled, ProgressBar::Direction::RightToLeft);
    EXPECT_EQ(bar.fill->type, engine::Image::Type::Filled);
    EXPECT_EQ(bar.fill->fillOrigin, engine::Image::Right);
    // 0.03 lies in the range where a sliced bar would be squashed. The amount is checked before a
    // frame has run, so the animated call must set it immediately.
    bar.UpdateFillAnimated(0.03f);
    EXPECT_FLOAT_EQ(bar.fill->fillAmount, 0.03f);
    EXPECT_FLOAT_EQ(YScale(), 1);
    Seconds(0.1f);
    EXPECT_GT(area->transform().localScale().x, 1.0f) << "the pop still plays";
}

TEST_F(ProgressBarTest, HidingStopsTheFill) {
    ProgressBar& bar = Bar(ProgressBar::Type::Sliced, ProgressBar::Direction::LeftToRight);
    bar.UpdateFillNow(0);
    bar.UpdateFillAnimated(1);
    // A few frames put the fill on its way, well short of 1.
    Frames(3);
    bar.HideProgressBarNow();
    const float stopped = fill->anchorMax.x;
    bar.ShowProgressBarNow();
    // Longer than the full fill duration, so a fill that was only paused, or that went on after
    // the bar was shown again, would have moved away from the stored value.
    Seconds(1.2f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, stopped);
}

// Holds a segmented bar with one template for the number labels and one for the segments. Both
// templates sit under the scene's Templates object and not among the bar's children.
class SegmentedBarTest : public UiTestScene {
protected:
    SegmentedBarTest() {
        engine::GameObject& number =
            scene.CreateGameObject("Number", &scene.Templates().transform());
        number.AddComponent<engine::RectTransform>();
        auto& numberLabel = number.AddComponent<engine::Text>();
        auto& numberPart = number.AddComponent<ProgressBarNumber>();
        numberPart.text = numberLabel;
        engine::GameObject& segment =
            scene.CreateGameObject("Segment", &scene.Templates().transform());
        segment.AddComponent<engine::RectTransform>();
        auto& image = segment.AddComponent<engine::Image>();
        auto& part = segment.AddComponent<ProgressBarElement>();
        part.baseImage = image;
        part.fiiled = "segment_full";
        part.stroke = "segment_outline";
        bars = &Rect("Bars", {0, 0}, {600, 60}).gameObject().AddComponent<ProgressBarElements>();
        bars->progressBarNumberPrefab = numberPart;
        bars->progressBarElementPrefab = part;
    }
    // Lists the children in order, a number by its text and a segment by its sprite, so one
    // comparison covers both order and fill. Each child must carry one of the two components, as
    // the second lookup is not checked for null.
    std::vector<std::string> Children() const {
        std::vector<std::string> out;
        for (engine::Transform* t : bars->transform().children()) {
            // A destroyed child stays in the list until the frame removes it, so it is skipped
            // here.
            if (t->gameObject().IsDestroyed()) continue;
            if (auto* n = t->gameObject().GetComponent<ProgressBarNumber>())
                out.push_back(n->text->text);
            else
                out.push_back(
                    t->gameObject().GetComponent<ProgressBarElement>()->baseImage->sprite);
        }
        return out;
    }
    ProgressBarElements* bars = nullptr;
};

TEST_F(SegmentedBarTest, BarsReadNumberSegmentsNumberAndFillUpToAnIndex) {
    // Five segments between the labels 3 and 4, which makes seven children.
    bars->CreateBars(5, 3, 4);
    // The index is inclusive: 1 fills segments 0 and 1, and -1 below fills none.
    bars->UpdateBarElements(1);
    const std::string F = "segment_full", O = "segment_outline";
    EXPECT_EQ(Children(), (std::vector<std::string>{"3", F, F, O, O, O, "4"}));
    bars->UpdateBarElements(-1);
    EXPECT_EQ(Children(), (std::vector<std::string>{"3", O, O, O, O, O, "4"}));
}

TEST_F(SegmentedBarTest, BuildingTwiceInOneFrameLeavesOnlyTheSecondSet) {
    bars->CreateBars(5, 3, 4);
    // No frame has run since the first call, so that call's seven children may still be waiting
    // for removal when the new ones are added.
    bars->CreateBars(2, 7, 8);
    Frame();
    // Two segments and two labels: nothing is left of the first set.
    EXPECT_EQ(bars->transform().childCount(), 4);
    EXPECT_EQ(bars->progressBarElements.size(), 2u);
    // An index past the last segment fills them all, so 5 is accepted with only two segments.
    bars->UpdateBarElements(5);
    EXPECT_EQ(Children(), (std::vector<std::string>{"7", "segment_full", "segment_full", "8"}));
}

}  // namespace
}  // namespace uitest
