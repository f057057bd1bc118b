/*
 * Drives a HyperCasualButton with simulated pointer input on a stepped scene and checks its scale,
 * colours, click events, icon wiggle and indicator. The first fixture counts the button's down and
 * up events, so that a test can tell a press from a click. The second puts a button inside a
 * scrolling list, where a drag has to go to the list and not count as a click. The visual changes
 * are animated, so a test steps the scene after an input and then reads the result.
 */
#include "ui/HyperCasualButton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiTestScene.h"
#include "engine/ui/ScrollRect.h"

namespace uitest {
namespace {

class HyperCasualButtonTest : public UiTestScene {
protected:
    // `button` is a reference, so it has to be bound in the initializer list; the base scene is
    // already built by then and can make the button. The closing frame lets the button run once
    // before a test touches it.
    HyperCasualButtonTest() : button(Button("Play")) {
        button.OnClickDown().Subscribe([this] { ++downs; });
        button.OnClickUp().Subscribe([this] { ++ups; });
        Frame();
    }
    float Scale() const { return button.baseRect->transform().localScale().x; }
    engine::Color ImageColor() const { return button.images[0]->color; }
    engine::Color TextColor() const { return button.texts[0]->color; }
    engine::Vec2 Centre() const { return ScreenPointOf(button); }

    HyperCasualButton& button;
    int downs = 0, ups = 0;
};

TEST_F(HyperCasualButtonTest, ATapSquashesThenSpringsBackAndClicksOnRelease) {
    Press(Centre());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0);
    // Held for 0.25 s, long enough for the squash to end, so the scale can be compared with 0.8 to
    // within 1e-4.
    Seconds(0.25f);
    EXPECT_NEAR(Scale(), 0.8f, 1e-4f);

    Release(Centre());
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(button.IsClicked());
    // The spring overshoots: from 0.8 the scale climbs to a peak near 1.2 and then settles at 1.
    // Sampling it frame by frame catches the peak, which one look at the end would miss. The
    // peak's tolerance is wider because a frame need not land exactly on it.
    float largest = 0;
    for (int i = 0; i < 17; ++i) {
        largest = std::max(largest, Scale());
        Frame();
    }
    EXPECT_NEAR(largest, 1.2f, 0.01f);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f) << "settled 0.3 s after the release";
}

TEST_F(HyperCasualButtonTest, OnlyAReleaseThatNeverLeftNorDraggedClicks) {
    struct Case {
        const char* name;
        engine::Vec2 move;  // screen pixels from the centre while held
        bool backOnButton;  // released where it started
        bool dragCheck;
        bool clicks;
    };
    // A move of 200 pixels takes the pointer off the button, and coming back does not restore the
    // click. A move of 30 pixels stays over the button, so there dragCheck decides: true drops the
    // click, false keeps it.
    const Case cases[] = {
        {"a tap", {0, 0}, true, true, true},
        {"slid off and released off", {0, 200}, false, true, false},
        {"slid off and back", {0, 200}, true, true, false},
        {"a drag over the button", {30, 0}, false, true, false},
        {"a drag with the check off", {30, 0}, false, false, true},
    };
    for (const Case& c : cases) {
        ups = 0;
        button.dragCheck = c.dragCheck;
        Press(Centre());
        // The move gets a frame of its own with the mouse still down, so the button sees the
        // pointer leave or drag before the release arrives.
        input().InjectMouse(Centre() + c.move, true);
        Frame();
        engine::Vec2 at = c.backOnButton ? Centre() : Centre() + c.move;
        Release(at);
        EXPECT_EQ(ups, c.clicks ? 1 : 0) << c.name;
        EXPECT_EQ(button.IsClicked(), c.clicks) << c.name;
        // The cases share one button, so its scale has to be back at rest before the next press.
        Seconds(0.4f);
        EXPECT_NEAR(Scale(), 1.0f, 1e-4f) << c.name << ": back at its initial scale";
    }
}

TEST_F(HyperCasualButtonTest, ANonInteractiveButtonIgnoresThePointerAndIsGreyed) {
    button.isInteractive = false;
    Frame();  // the per-frame check applies the change
    Seconds(0.25f);
    EXPECT_EQ(ImageColor(), button.inactiveColor);
    EXPECT_EQ(TextColor(), button.inactiveColor);

    Press(Centre());
    Seconds(0.1f);
    Release(Centre());
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ups, 0);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);

    // The parts share inactiveColor when greyed but return to colours of their own, red for the
    // image and white for the text.
    button.Activate();
    Seconds(0.25f);
    EXPECT_EQ(ImageColor(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(TextColor(), (engine::Color{1, 1, 1, 1}));
}

TEST_F(HyperCasualButtonTest, AButtonJustShownTakesItsColourAtOnceAndLaterFadesToIt) {
    // Just shown (its screen opening, the level being built): no flash of the wrong colour.
    HyperCasualButton& fresh = Button("Fresh", {0, 400});
    Frame();
    // One frame after its creation the button still counts as just shown, so a single further
    // frame must bring the full inactive colour.
    fresh.Deactivate();
    Frame();
    EXPECT_EQ(fresh.images[0]->color, fresh.inactiveColor);
    // A button in use for a while fades, so a change reads as one.
    Seconds(0.5f);
    fresh.Activate();
    Frame();
    EXPECT_NE(fresh.images[0]->color, (engine::Color{1, 0, 0, 1})) << "still on its way";
    Seconds(0.25f);
    EXPECT_EQ(fresh.images[0]->color, (engine::Color{1, 0, 0, 1}));
}

TEST_F(HyperCasualButtonTest, AButtonFrozenWhileHeldReturnsToItsInitialScale) {
    Press(Centre());
    Seconds(0.1f);
    // Makes sure the squash has begun; without it the return to 1 below would prove nothing.
    ASSERT_LT(Scale(), 0.95f);
    button.Deactivate();
    Seconds(0.3f);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
    // The press began on an active button, but the release finds it inactive and must not count as
    // a click.
    Release(Centre());
    EXPECT_EQ(ups, 0);
}

TEST_F(HyperCasualButtonTest, AButtonFrozenByItsOwnClickDoesNotStaySquashed) {
    // Runs inside the click itself, so the button turns inactive in the middle of handling its
    // release. The spring back to 1 must still run to its end.
    button.OnClickUp().Subscribe([this] { button.Deactivate(); });
    Press(Centre());
    Seconds(0.2f);
    Release(Centre());
    Seconds(0.5f);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
    EXPECT_FALSE(button.isInteractive);
}

TEST_F(HyperCasualButtonTest, AButtonWithoutScalingPartStillColoursAndClicks) {
    HyperCasualButton& flat = Button("Flat", {0, 400});
    // With no baseRect there is nothing to squash, but fades and clicks must go on. The last check
    // shows that the button's own object is not scaled in place of the missing part.
    flat.baseRect = nullptr;
    int clicks = 0;
    flat.OnClickUp().Subscribe([&] { ++clicks; });
    Frame();
    flat.Deactivate();
    Seconds(0.25f);
    EXPECT_EQ(flat.images[0]->color, flat.inactiveColor);
    flat.Activate();
    Tap(flat);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(flat.transform().localScale().x, 1.0f);
}

TEST_F(HyperCasualButtonTest, TheIconWigglesEveryTwoSecondsAndStopsOnRequest) {
    engine::RectTransform& icon = Rect("Icon", {0, 0}, {50, 50}, &button.gameObject());
    button.iconRect = icon;
    button.shakeIcon = true;
    // A signed difference from 0: an angle of 355 degrees counts as -5, so swings to both sides
    // can be compared by size.
    auto angle = [&] { return engine::math::DeltaAngle(0, icon.transform().localEulerAngles().z); };
    button.PlayIconShake();
    Seconds(1.4f);
    EXPECT_NEAR(angle(), 0, 1e-3f) << "still waiting";
    float largest = 0;
    for (int i = 0; i < 30; ++i) {
        Frame();
        largest = std::max(largest, std::abs(angle()));
    }
    EXPECT_GT(largest, 3.0f);
    EXPECT_LE(largest, 10.5f);
    Seconds(0.1f);
    EXPECT_NEAR(angle(), 0, 0.5f) << "a swing ends where it began";

    Seconds(1.6f);  // inside the second swing
    // This stop leaves the icon at whatever angle it has reached, so the reading must stay the
    // same through the next second.
    button.StopIconShakeNow();
    const float frozen = angle();
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(angle(), frozen);

    // Tilts the icon by hand so that StopIconShake has something to undo: unlike StopIconShakeNow,
    // it turns the icon back to 0.
    icon.transform().SetLocalEulerAngles({0, 0, 8});
    button.StopIconShake();
    Seconds(0.25f);
    EXPECT_NEAR(angle(), 0, 1e-3f);
}

TEST_F(HyperCasualButtonTest, TheIndicatorAndTheFirstSprite) {
    engine::RectTransform& dot = Rect("Dot", {80, 40}, {20, 20}, &button.gameObject());
    button.indicator = dot;
    button.HideIndicator();
    EXPECT_FALSE(dot.gameObject().activeSelf());
    button.ShowIndicator();
    EXPECT_TRUE(dot.gameObject().activeSelf());
    button.SetFirstSprite("vibro_on");
    EXPECT_EQ(button.FirstSprite(), "vibro_on");
    // A new sprite must leave the tint alone, so the image is still red.
    EXPECT_EQ(button.Color(), (engine::Color{1, 0, 0, 1}));
}

// A 400×400 list view; the button sits inside its 400×1200 content.
class ButtonInScrollView : public UiTestScene {
protected:
    ButtonInScrollView() {
        engine::Image& viewImage = Box("View", {0, 0}, {400, 400});
        view = &viewImage.gameObject();
        view->AddComponent<engine::RectMask2D>();
        scroll = &view->AddComponent<engine::ScrollRect>();
        content = &Rect("Content", {0, 0}, {0, 1200}, view);
        // The anchors stretch the content across the view, so its width of 0 means the view's own
        // 400. With the pivot on the top edge, scrolling down the list shows up as a positive
        // anchoredPosition.y.
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        scroll->content = content;
        scroll->horizontal = false;
        // Without inertia the content does not glide on after the release, so the position read
        // after a drag is final.
        scroll->inertia = false;
        // The slot hangs 200 units below the content's top, within the 400 visible at the start,
        // so the button can be pressed without scrolling.
        engine::RectTransform& slot = Rect("Slot", {0, -200}, {400, 200}, &content->gameObject());
        slot.anchorMin = slot.anchorMax = {0.5f, 1};
        button = &Button("Item", {0, 0}, &slot.gameObject());
        button->OnClickUp().Subscribe([this] { ++clicks; });
        Frame();
    }
    // Drags by `by` screen pixels in five steps with a frame after each, not in one jump: for 60
    // the pointer goes through 12, 24, 36, 48 and 60.
    void DragUp(float by) {
        engine::Vec2 from = ScreenPointOf(*button);
        Press(from);
        for (int i = 1; i <= 5; ++i) {
            input().InjectMouse(from + engine::Vec2(0, by * static_cast<float>(i) / 5), true);
            Frame();
        }
        Release(from + engine::Vec2(0, by));
    }

    engine::GameObject* view = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    HyperCasualButton* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonInScrollView, ADragStartingOnTheButtonScrollsTheListWithoutClicking) {
    struct Case {
        const char* name;
        bool linked;
        bool viewActive;
        bool scrolls;
    };
    const Case cases[] = {
        {"linked to an active view", true, true, true},
        {"no view set", false, true, false},
        {"the view's object is inactive", true, false, false},
    };
    for (const Case& c : cases) {
        content->anchoredPosition = {0, 0};
        clicks = 0;
        button->SetScrollRect(c.linked ? scroll : nullptr);
        // An inactive view hides the button too, so it lives on another object here.
        engine::GameObject& other =
            scene.CreateGameObject("Other View", &canvasObject->transform());
        other.AddComponent<engine::RectTransform>();
        auto& otherScroll = other.AddComponent<engine::ScrollRect>();
        otherScroll.content = content;
        // The button stays in the visible view and is linked to the inactive object's ScrollRect.
        // That one has the same content, so if it did scroll, the position check below would
        // notice.
        if (!c.viewActive) {
            other.SetActive(false);
            button->SetScrollRect(&otherScroll);
        }
        DragUp(60);  // 120 canvas units
        EXPECT_EQ(clicks, 0) << c.name;
        // The bound of 50 is well below the 120 units dragged: the check asks whether the list
        // scrolled, not exactly how far.
        if (c.scrolls)
            EXPECT_GT(content->anchoredPosition.y, 50) << c.name;
        else
            EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0) << c.name;
        scene.Destroy(other);
        Frame();
    }
}

TEST_F(ButtonInScrollView, ATapInsideTheListStillClicks) {
    button->SetScrollRect(scroll);
    Tap(*button);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
}

}  // namespace
}  // namespace uitest
