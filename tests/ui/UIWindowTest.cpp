/*
 * Checks how UIWindow objects open, close, animate and exclude one another, and how UI handles its
 * background dimmer and the space for its banner. Window tests build their windows, let one
 * Frame() apply closeOnStart, then call the open and close methods while the hook counters and the
 * opened list record the effects. The UI tests need no such settling frame, because MakeUI() wakes
 * the component as it returns.
 */
#include "ui/UIWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "UiTestScene.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "ui/UI.h"

namespace uitest {
namespace {

// Records every hook the framework calls.
class CountingWindow : public UIWindow {
    ENGINE_COMPONENT(CountingWindow)
public:
    int opens = 0, closes = 0, signs = 0, removes = 0;

protected:
    void Open() override { ++opens; }
    void Close() override { ++closes; }
    void SignEvents() override { ++signs; }
    void RemoveEvents() override { ++removes; }
};

class UIWindowTest : public UiTestScene {
protected:
    // OnOpen is a static event shared by the windows, so this one listener records the opener
    // whichever window it is.
    UIWindowTest() {
        UIWindow::OnOpen.Subscribe([this](UIWindow* w) { opened.push_back(w); });
    }

    // The animation time and start state are written while the batch is still alive, so they are
    // in place when the window wakes. Setting closeOnStart after the first frame would be too late
    // for the start state the tests rely on.
    CountingWindow& Window(const char* name, float animTime = 0.5f, bool closeOnStart = false) {
        engine::AwakeBatch batch(scene);
        engine::GameObject& go = Rect(name, {0, 0}, {800, 1200}).gameObject();
        go.AddComponent<engine::CanvasGroup>();
        auto& w = go.AddComponent<CountingWindow>();
        w.animTime = animTime;
        w.closeOnStart = closeOnStart;
        return w;
    }
    static float Alpha(const UIWindow& w) { return w.CanvasGroupOf()->alpha; }
    static float Scale(const UIWindow& w) { return w.transform().localScale().x; }
    static bool Active(const UIWindow& w) { return w.gameObject().activeSelf(); }

    std::vector<UIWindow*> opened;
};

TEST_F(UIWindowTest, TheFirstFrameOpensOrClosesEachWindowAtOnce) {
    auto& shown = Window("Shown");
    auto& hidden = Window("Hidden", 0.5f, true);
    Frame();
    EXPECT_TRUE(shown.IsOpen());
    EXPECT_TRUE(Active(shown));
    EXPECT_FLOAT_EQ(Alpha(shown), 1);
    EXPECT_FLOAT_EQ(Scale(shown), 1);
    EXPECT_FALSE(hidden.IsOpen());
    EXPECT_FALSE(Active(hidden));
    EXPECT_FLOAT_EQ(Alpha(hidden), 0);
    EXPECT_FLOAT_EQ(Scale(hidden), 0.9f);
    // Starting closed runs the closing hooks once even though the window was never opened, so
    // later tests count from one, not zero, for such a window.
    EXPECT_EQ(hidden.removes, 1);
    EXPECT_EQ(hidden.closes, 1);
}

TEST_F(UIWindowTest, OpeningAWindowClosesTheOtherOpenOnesAnimated) {
    auto& hud = Window("HUD");
    auto& settings = Window("Settings", 0.5f, true);
    Frame();
    // Drops whatever the first frame recorded, so the comparison below sees only what OpenAnimated
    // raises.
    opened.clear();

    settings.OpenAnimated();
    EXPECT_TRUE(settings.IsOpen());
    EXPECT_FALSE(hud.IsOpen());
    EXPECT_TRUE(Active(hud)) << "a closing window stays visible while it fades";
    EXPECT_EQ(opened, std::vector<UIWindow*>{&settings})
        << "OnOpen is raised once, with the opener";
    EXPECT_EQ(settings.signs, 1);
    EXPECT_EQ(settings.opens, 1);
    EXPECT_EQ(hud.removes, 1);
    EXPECT_EQ(hud.closes, 1);

    Seconds(0.6f);
    EXPECT_FALSE(Active(hud));
    hud.OpenAnimated();
    EXPECT_FALSE(settings.IsOpen());
    EXPECT_TRUE(hud.IsOpen());

    // Opening an open window again runs its hooks again but closes nothing of its own.
    hud.OpenAnimated();
    EXPECT_TRUE(hud.IsOpen());
    // The three signs come from the first frame, the reopening and the repeated open. Settings has
    // two removes, one from starting closed and one from the HUD's reopening; the repeated open
    // adds none because Settings is already closed.
    EXPECT_EQ(hud.signs, 3);
    EXPECT_EQ(settings.removes, 2);
}

TEST_F(UIWindowTest, AnAnimatedOpenEndsFullyVisibleAfterAboutAThirdOfItsTime) {
    auto& w = Window("W", 1.0f, true);
    Frame();
    w.OpenAnimated();
    EXPECT_TRUE(Active(w));
    // The two samples bracket the point where the ease settles: at 0.2 s of a 1 s animation alpha
    // is still between 0 and 1, and at 0.4 s it has reached its end. The later 0.7 s runs past the
    // full time to show that nothing moves afterwards.
    Seconds(0.2f);
    EXPECT_GT(Alpha(w), 0);
    EXPECT_LT(Alpha(w), 1);
    Seconds(0.2f);  // past 1 / (s + 1) of the time the clamped ease holds at its end
    EXPECT_FLOAT_EQ(Alpha(w), 1);
    EXPECT_FLOAT_EQ(Scale(w), 1);
    Seconds(0.7f);
    EXPECT_FLOAT_EQ(Alpha(w), 1);
    EXPECT_FLOAT_EQ(Scale(w), 1);
    EXPECT_FALSE(w.IsAnimating());
    EXPECT_TRUE(Active(w));
}

TEST_F(UIWindowTest, AWindowClosedAnimatedIsDeactivatedOnlyAfterItsFullTime) {
    auto& w = Window("W", 1.0f);
    Frame();
    w.CloseAnimated();
    // Halfway through, the window already looks closed but its object is still active. The next
    // 0.55 s brings the total to 1.05 s, just past the animation time, and only then is it
    // deactivated.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(Alpha(w), 0);
    EXPECT_FLOAT_EQ(Scale(w), 0.9f);
    EXPECT_TRUE(Active(w));
    Seconds(0.55f);
    EXPECT_FALSE(Active(w));
}

TEST_F(UIWindowTest, AnOpenDuringACloseContinuesFromTheCurrentValues) {
    auto& w = Window("W", 1.0f);
    Frame();
    w.CloseAnimated();
    // Six frames are 0.1 s of a 1 s close, early enough that alpha is still partway. The two
    // ASSERTs stop the test if that does not hold, since the continuation check would then prove
    // nothing.
    Frames(6);
    const float midAlpha = Alpha(w);
    ASSERT_GT(midAlpha, 0);
    ASSERT_LT(midAlpha, 1);
    w.OpenAnimated();
    EXPECT_LE(Alpha(w), 1);
    EXPECT_GE(Alpha(w), midAlpha) << "no jump back to 0";
    // Runs past the full second, so a deactivation left over from the interrupted close would show
    // up as an inactive window.
    Seconds(1.1f);
    EXPECT_TRUE(Active(w));
    EXPECT_FLOAT_EQ(Alpha(w), 1);
}

TEST_F(UIWindowTest, WithoutAnimationTimeAnimatedOpenAndCloseActAtOnce) {
    // Zero and negative times must both skip the animation. No frame runs between a call and its
    // checks, so the end values have to be set inside the call itself.
    for (float animTime : {0.0f, -1.0f}) {
        auto& w = Window("Instant", animTime, true);
        Frame();
        w.OpenAnimated();
        EXPECT_TRUE(Active(w)) << animTime;
        EXPECT_FLOAT_EQ(Alpha(w), 1) << animTime;
        EXPECT_FLOAT_EQ(Scale(w), 1) << animTime;
        w.CloseAnimated();
        EXPECT_FALSE(Active(w)) << animTime;
        EXPECT_FLOAT_EQ(Alpha(w), 0) << animTime;
        EXPECT_FLOAT_EQ(Scale(w), 0.9f) << animTime;
    }
}

TEST_F(UIWindowTest, WindowsAnimateInRealTimeWhenTheGameIsPaused) {
    auto& w = Window("W", 1.0f, true);
    Frame();
    engine::Time::SetTimeScale(0);
    w.OpenAnimated();
    Seconds(0.5f);
    // The scale is set through a static call, not on the fixture's scene, so the test puts it back
    // itself.
    engine::Time::SetTimeScale(1);
    EXPECT_FLOAT_EQ(Alpha(w), 1);
}

TEST_F(UIWindowTest, ADestroyedWindowWithdrawsItsListenersAndLeavesTheOpenEvent) {
    auto& a = Window("A");
    auto& b = Window("B", 0.5f, true);
    Frame();
    // Only the difference is compared, because the fixture's own listener is also among the
    // subscribers.
    const auto before = UIWindow::OnOpen.SubscriberCount();
    scene.Destroy(a.gameObject());
    Frame();
    EXPECT_EQ(UIWindow::OnOpen.SubscriberCount(), before - 1);
    b.OpenNow();
    EXPECT_TRUE(b.IsOpen());
}

TEST_F(UIWindowTest, ClosingAWindowThatIsAlreadyHiddenNeedsNoAnimation) {
    auto& w = Window("W", 1.0f, true);
    Frame();
    w.CloseAnimated();
    EXPECT_FALSE(Active(w));
    // One close comes from the first frame and one from CloseAnimated, so the hooks run again even
    // though the window was already hidden.
    EXPECT_EQ(w.closes, 2);
}

TEST_F(UIWindowTest, AClosingWindowLetsTapsThroughToTheOneOpening) {
    auto& below = Window("Below", 0.5f, true);
    auto& above = Window("Above");  // drawn over the other
    // Both buttons sit at the centre of their windows and so overlap on screen. The tap can reach
    // the lower one only if the fading window on top no longer blocks it. A 0.5 s fade lasts 30
    // frames, and the tap is over after about three.
    HyperCasualButton& belowButton = Button("Below Button", {0, 0}, &below.gameObject());
    Button("Above Button", {0, 0}, &above.gameObject());
    int clicks = 0;
    belowButton.OnClickUp().Subscribe([&] { ++clicks; });
    Frame();
    below.OpenAnimated();
    Frame();
    ASSERT_TRUE(above.gameObject().activeSelf()) << "still fading out";
    Tap(belowButton);
    EXPECT_EQ(clicks, 1);
}

class UITest : public UiTestScene {
protected:
    // With anchors at the parent's corners and a zero size, the content fills its parent, so its
    // offsets read directly as insets from the edges. The dimmer's alpha is set before the UI
    // wakes, which is what lets InitialDimmerAlpha() report the authored value.
    UI& MakeUI(bool useDimmer, bool showBanner, float dimAlpha = 0.6f) {
        engine::AwakeBatch batch(scene);
        engine::Image& dimmer = Box("Dimmer", {0, 0}, {1080, 1920});
        dimmer.color = {0, 0, 0, dimAlpha};
        content = &Rect("Content", {0, 0}, {0, 0});
        content->anchorMin = {0, 0};
        content->anchorMax = {1, 1};
        banner = &Rect("Banner", {0, 0}, {1080, 150});
        UI& ui = canvasObject->AddComponent<UI>();
        ui.useDimmer = useDimmer;
        ui.backgroundDimmer = dimmer;
        ui.showBannerOnStart = showBanner;
        ui.bannerOffset = 150;
        ui.content = content;
        ui.banner = banner;
        return ui;
    }
    engine::RectTransform* content = nullptr;
    engine::RectTransform* banner = nullptr;
};

TEST_F(UITest, TheDimmerFadesInToItsAuthoredAlphaAndOutToHidden) {
    UI& ui = MakeUI(true, false);
    EXPECT_EQ(UI::Instance, &ui);
    EXPECT_FLOAT_EQ(ui.InitialDimmerAlpha(), 0.6f);
    EXPECT_FALSE(ui.backgroundDimmer->gameObject().activeSelf()) << "hidden from the first frame";
    EXPECT_FALSE(ui.IsDimmed());

    ui.ShowDimmer();
    EXPECT_TRUE(ui.backgroundDimmer->gameObject().activeSelf());
    Seconds(0.3f);
    EXPECT_NEAR(ui.backgroundDimmer->color.a, 0.6f, 1e-5f);
    EXPECT_TRUE(ui.IsDimmed());

    // A show before the hide has finished cancels the pending deactivation.
    ui.HideDimmer();
    // Three frames leave the fade-out unfinished, and the half second after the new show gives a
    // stale deactivation time to appear.
    Frames(3);
    ui.ShowDimmer();
    Seconds(0.5f);
    EXPECT_TRUE(ui.backgroundDimmer->gameObject().activeSelf());
    EXPECT_NEAR(ui.backgroundDimmer->color.a, 0.6f, 1e-5f);
}

TEST_F(UITest, WithoutTheDimmerNothingTouchesIt) {
    UI& ui = MakeUI(false, false, 0.4f);
    ui.ShowDimmer();
    ui.HideDimmer();
    Seconds(0.5f);
    EXPECT_TRUE(ui.backgroundDimmer->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(ui.backgroundDimmer->color.a, 0.4f);
    EXPECT_TRUE(ui.IsDimmed());
}

TEST_F(UITest, TheBannerPlaceRaisesTheContentsBottomEdge) {
    struct Case {
        bool show;
        float bottom;
    };
    // Each pass builds a fresh UI in the same scene and repoints banner, so the last check reads
    // the banner of the current case. Showing it lifts the bottom edge by the 150 of bannerOffset
    // while the top offset stays 0.
    for (Case c : {Case{true, 150}, Case{false, 0}}) {
        UI& ui = MakeUI(true, c.show);
        EXPECT_FLOAT_EQ(ui.Content()->offsetMin().y, c.bottom) << c.show;
        EXPECT_FLOAT_EQ(ui.Content()->offsetMax().y, 0) << c.show;
        EXPECT_EQ(banner->gameObject().activeSelf(), c.show);
    }
}

}  // namespace
}  // namespace uitest
