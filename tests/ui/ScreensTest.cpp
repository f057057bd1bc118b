/*
 * Builds the five screens by hand and plays through them by taps, with a fake in place of the
 * level flow and the wallet. A tap reaches a button, its window calls the links, and the fake
 * records the call or answers with values the test has set; the test then compares the records
 * with what the windows show. Opening, closing and counting the reward take time, so the tests
 * step the scene up to the moment they want to check. The links are installed before the screens
 * are built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "FakeScreenLinks.h"
#include "UiTestScene.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "ui/CompletedWindow.h"
#include "ui/ControllerLinks.h"
#include "ui/CurrencyViewController.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/MainMenu.h"
#include "ui/SettingsWindow.h"
#include "ui/UI.h"

// The adapter to the real controllers provides every link (it is compiled
// here, not linked: the flow and economy code is not part of this test).
static_assert(!std::is_abstract_v<ControllerLinks>);

namespace uitest {
namespace {

// The five screens of the game under one UI root, with a wallet view; the
// HUD is open, the others closed, as after start-up.
class ScreensTest : public UiTestScene {
protected:
    ScreensTest() {
        {
            // The inner scope ends the batch after the last reference is set and before the first
            // frame, so a new screen and its wiring belong inside it.
            engine::AwakeBatch batch(scene);
            engine::Image& dimmer = Box("Dimmer", {0, 0}, {1080, 1920});
            dimmer.color = {0, 0, 0, 0.6f};
            ui = &canvasObject->AddComponent<UI>();
            ui->backgroundDimmer = dimmer;
            view = &scene.CreateGameObject("Wallet").AddComponent<CurrencyViewController>();

            // The HUD alone is told not to close on start; with true here, no screen would be left
            // open after the first frame.
            hud = &Window<HUD>("HUD", false);
            hud->levelText = Label("HUD Level", &hud->gameObject());
            hud->settingsButton = Button("HUD Settings", {400, 800}, &hud->gameObject());

            menu = &Window<MainMenu>("MainMenu", true);
            menu->tapToPlayButton = Button("Tap To Play", {0, -400}, &menu->gameObject());
            menu->settingsButton = Button("Menu Settings", {400, 800}, &menu->gameObject());
            menu->levelText = Label("Menu Level", &menu->gameObject());

            completed = &Window<CompletedWindow>("Completed", true);
            engine::GameObject& c = completed->gameObject();
            completed->rewardGroup = &Rect("Reward", {0, 200}, {400, 200}, &c);
            // A child of the group, so a layout that hides the reward group hides this text with
            // it.
            completed->rewardText = Label("Reward Text", &completed->rewardGroup->gameObject());
            completed->levelText = Label("Completed Level", &c);
            completed->claimButton = Button("Claim", {0, -300}, &c);
            completed->multiRewardButton = Button("Multi", {0, -450}, &c);
            completed->multiRewardButtonMultiplier =
                Label("Multi Label", &completed->multiRewardButton->gameObject());
            completed->noAdsButton = Button("No Ads", {0, -600}, &c);
            completed->nextButton = Button("Next", {0, -750}, &c);

            gameOver = &Window<GameOverWindow>("GameOver", true);
            gameOver->continueButton = Button("Continue", {0, -300}, &gameOver->gameObject());
            gameOver->nextButton = Button("Lost Next", {0, -500}, &gameOver->gameObject());

            settings = &Window<SettingsWindow>("Settings", true);
            settings->closeButton = Button("Close", {400, 800}, &settings->gameObject());
            settings->soundsButton = Button("Sounds", {0, 200}, &settings->gameObject());
            settings->vibroButton = Button("Vibro", {0, 0}, &settings->gameObject());
            // The four names differ, so FirstSprite tells a test which button state is on show.
            settings->soundsOn = "sounds_on";
            settings->soundsOff = "sounds_off";
            settings->vibroOn = "vibro_on";
            settings->vibroOff = "vibro_off";
        }
        links.onReset = [this] { HUD::Instance->OpenNow(); };
        Frame();
    }

    // Makes a screen of the full reference size with a CanvasGroup and the window W on it. The
    // animation time is fixed at 0.3 s, which is why the tests wait 0.4 s for a window to finish
    // opening.
    template <class W>
    W& Window(const char* name, bool closeOnStart) {
        engine::GameObject& go = Rect(name, {0, 0}, {1080, 1920}).gameObject();
        go.AddComponent<engine::CanvasGroup>();
        W& w = go.AddComponent<W>();
        w.animTime = 0.3f;
        w.closeOnStart = closeOnStart;
        return w;
    }
    // The completed window as the level controller opens it.
    void Complete() {
        // Fills the window from the links, so a test has to set the level, reward and multiplier
        // before it calls Complete. The wait at the end outlasts the opening animation.
        completed->UpdateInfo();
        completed->CalculateType();
        completed->OpenAnimated();
        Seconds(0.4f);
    }

    // As a member of the derived fixture it is destroyed before the base class's scene, so no
    // links are installed any more when the scene goes.
    FakeScreenLinks links;
    UI* ui = nullptr;
    CurrencyViewController* view = nullptr;
    HUD* hud = nullptr;
    MainMenu* menu = nullptr;
    CompletedWindow* completed = nullptr;
    GameOverWindow* gameOver = nullptr;
    SettingsWindow* settings = nullptr;
};

TEST_F(ScreensTest, StartUpLeavesOnlyTheHudOpenAndEveryScreenReachable) {
    EXPECT_EQ(HUD::Instance, hud);
    EXPECT_EQ(MainMenu::Instance, menu);
    EXPECT_EQ(CompletedWindow::Instance, completed);
    EXPECT_EQ(GameOverWindow::Instance, gameOver);
    EXPECT_EQ(SettingsWindow::Instance, settings);
    EXPECT_TRUE(hud->IsOpen());
    for (UIWindow* w : std::initializer_list<UIWindow*>{menu, completed, gameOver, settings})
        EXPECT_FALSE(w->gameObject().activeSelf()) << w->gameObject().name;
    // Looks at a newly constructed MainMenu, because the fixture's own one had the flag set by
    // Window; this checks the default of the class.
    EXPECT_TRUE(MainMenu().closeOnStart) << "start-up has already started the level";
}

TEST_F(ScreensTest, TheLabelsReadAsTheGameWritesThem) {
    struct Case {
        int level;
        bool bonus;
        std::uint64_t reward, multiplier;
        const char *title, *rewardLabel, *multiLabel;
    };
    const Case cases[] = {
        {7, false, 25, 3, "LEVEL 7", "+25", "Claim x3"},
        {8, true, 50, 10, "BONUS LEVEL", "+50", "Claim x10"},
    };
    for (const Case& c : cases) {
        links.level = c.level;
        links.bonus = c.bonus;
        links.reward = c.reward;
        links.multiplier = c.multiplier;
        hud->UpdateLevel();
        menu->UpdateLevel();
        // The second case opens the window while it is still open from the first, so the texts
        // must be refreshed on a repeated opening too.
        Complete();
        EXPECT_EQ(completed->levelText->text, c.title);
        EXPECT_EQ(completed->rewardText->text, c.rewardLabel);
        EXPECT_EQ(completed->multiRewardButtonMultiplier->text, c.multiLabel);
        // The bonus title belongs to the completed window; on bonus level 8 the HUD and the menu
        // still read LEVEL 8.
        EXPECT_EQ(hud->levelText->text, "LEVEL " + std::to_string(c.level));
        EXPECT_EQ(menu->levelText->text, "LEVEL " + std::to_string(c.level));
    }
}

TEST_F(ScreensTest, TheClaimLayoutShowsTheRewardAndOnlyTheClaimButton) {
    // No layout is set by hand here: with the fake's default values CalculateType itself must
    // arrive at the claim layout.
    Complete();
    EXPECT_TRUE(completed->rewardGroup->gameObject().activeSelf());
    EXPECT_TRUE(completed->claimButton->gameObject().activeSelf());
    EXPECT_FALSE(completed->multiRewardButton->gameObject().activeSelf());
    EXPECT_FALSE(completed->noAdsButton->gameObject().activeSelf());
    EXPECT_FALSE(completed->nextButton->gameObject().activeSelf());
    EXPECT_FALSE(hud->IsOpen()) << "the completed window closes the HUD";
    EXPECT_TRUE(ui->IsDimmed());
}

TEST_F(ScreensTest, TappingClaimPaysTheRewardAndMovesOnToTheNextLevel) {
    Complete();
    Tap(*completed->claimButton);
    // The payment comes with the tap, before the shown number has counted down.
    EXPECT_EQ(links.gems, 25u);
    EXPECT_FALSE(completed->claimButton->isInteractive) << "the buttons freeze";
    Seconds(0.5f);
    EXPECT_EQ(completed->rewardText->text.find('+'), std::string::npos)
        << "counting drops the plus sign";

    // Brings the time since the tap to 0.5 + 1.4 = 1.9 s: the text has reached 0, but the wait is
    // not over. The next 0.2 s make it 2.1 s, and the reset has happened in between.
    Seconds(1.4f);
    EXPECT_EQ(links.resets, 0) << "the window waits TextAnimationTime + 1 s";
    EXPECT_EQ(completed->rewardText->text, "0");
    Seconds(0.2f);
    EXPECT_EQ(links.resets, 1);
    EXPECT_FALSE(completed->IsOpen());
    EXPECT_TRUE(hud->IsOpen());
    // IsOpen is already false, but the objects are checked after another 0.5 s, when the 0.3 s
    // closing animation has run out.
    Seconds(0.5f);
    EXPECT_FALSE(completed->gameObject().activeSelf());
    EXPECT_FALSE(ui->backgroundDimmer->gameObject().activeSelf());
}

TEST_F(ScreensTest, EachRewardButtonPaysItsRewardOnceThenCloses) {
    using Layout = std::function<void(CompletedWindow&)>;
    using Pick = std::function<HyperCasualButton&(CompletedWindow&)>;
    struct Case {
        const char* name;
        Layout layout;
        Pick button;
        std::uint64_t gems;
        bool logsNoAds;
    };
    const Layout claim = [](CompletedWindow& w) { w.SetClaim(); };
    const Layout multi = [](CompletedWindow& w) { w.SetMultiReward(); };
    const Layout noAds = [](CompletedWindow& w) { w.SetNoAds(); };
    // The gems follow from the fake's reward of 25 and multiplier of 3: 25 for claim and next, 25
    // × 3 = 75 for the multi reward. The no ads button pays nothing and writes a log line.
    const Case cases[] = {
        {"claim", claim, [](CompletedWindow& w) -> HyperCasualButton& { return *w.claimButton; },
         25, false},
        {"next", multi, [](CompletedWindow& w) -> HyperCasualButton& { return *w.nextButton; }, 25,
         false},
        {"multi reward", multi,
         [](CompletedWindow& w) -> HyperCasualButton& { return *w.multiRewardButton; }, 75, false},
        {"no ads", noAds, [](CompletedWindow& w) -> HyperCasualButton& { return *w.noAdsButton; },
         0, true},
    };
    for (const Case& c : cases) {
        links.gems = 0;
        links.resets = 0;
        engine::LogCapture log;
        Complete();
        // Complete runs CalculateType, which sets a layout of its own, so the layout under test
        // has to be applied after it.
        c.layout(*completed);
        HyperCasualButton& button = c.button(*completed);
        Tap(button);
        // The second tap falls into the wait before the window closes, when a button still
        // listening would pay again and show up in the gems.
        Seconds(0.3f);
        Tap(button);  // frozen, and its handler is gone
        EXPECT_EQ(links.gems, c.gems) << c.name;
        EXPECT_EQ(log.Contains("No ads purchase."), c.logsNoAds) << c.name;
        Seconds(2.0f);
        EXPECT_EQ(links.resets, 1) << c.name;
        EXPECT_FALSE(completed->IsOpen()) << c.name;
    }
}

TEST_F(ScreensTest, WhenAChestIsDueTheWindowStaysWithFrozenButtons) {
    // The fake returns this value from InvokeChestSpawn. With true, the window must neither reset
    // the level nor close itself, even after 3 s, well past the usual wait of about 2 s.
    links.chestDue = true;
    Complete();
    Tap(*completed->claimButton);
    Seconds(3.0f);
    EXPECT_EQ(links.resets, 0);
    EXPECT_TRUE(completed->IsOpen());
    EXPECT_FALSE(completed->claimButton->isInteractive);
}

TEST_F(ScreensTest, InTheShopLayoutNextClosesAtOnceWithoutReward) {
    Complete();
    completed->SetShop();
    EXPECT_FALSE(completed->rewardGroup->gameObject().activeSelf());
    // No time is stepped after this tap: in the shop layout the button skips both the payment and
    // the wait. The same button pays 25 in the multi reward layout.
    Tap(*completed->nextButton);
    EXPECT_EQ(links.gems, 0u);
    EXPECT_EQ(links.resets, 1);
    EXPECT_FALSE(completed->IsOpen());
}

TEST_F(ScreensTest, ReopeningAWindowDoesNotDoubleItsListeners) {
    Complete();
    // If this second opening added its listeners to the first ones, one tap would pay 2 × 25 = 50
    // gems and reset the level twice.
    completed->OpenAnimated();  // opened again before any press
    Seconds(0.4f);
    Tap(*completed->claimButton);
    EXPECT_EQ(links.gems, 25u);
    Seconds(2.1f);
    EXPECT_EQ(links.resets, 1);
}

TEST_F(ScreensTest, SettingsOpenFromTheHudAndAlwaysCloseBackToIt) {
    Tap(*hud->settingsButton);
    EXPECT_TRUE(settings->IsOpen());
    EXPECT_FALSE(hud->IsOpen());
    Seconds(0.4f);
    Tap(*settings->closeButton);
    EXPECT_TRUE(hud->IsOpen());
    EXPECT_FALSE(settings->IsOpen());
    Seconds(0.4f);

    // Now the settings are opened from the menu. A window that returned to where it came from
    // would pass the first half of this test and fail here.
    menu->OpenNow();
    Tap(*menu->settingsButton);
    EXPECT_TRUE(settings->IsOpen());
    Seconds(0.4f);
    Tap(*settings->closeButton);
    EXPECT_TRUE(hud->IsOpen()) << "back to the HUD, not the menu";
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(ScreensTest, EachToggleFlipsOncePerPressAndShowsItsState) {
    struct Case {
        const char* name;
        // Pointers to members let one loop serve both switches: this one picks the button in the
        // window, the next one the counter in the fake.
        engine::Ref<HyperCasualButton> SettingsWindow::*button;
        int FakeScreenLinks::*toggles;
        std::function<void(SettingsWindow&)> on, off;
        const char* onSprite;
        const char* offSprite;
    };
    const Case cases[] = {
        {"sound", &SettingsWindow::soundsButton, &FakeScreenLinks::soundToggles,
         [](SettingsWindow& w) { w.DisplaySoundsOn(); }, [](SettingsWindow& w) { w.DisplaySoundsOff(); },
         "sounds_on", "sounds_off"},
        {"vibration", &SettingsWindow::vibroButton, &FakeScreenLinks::vibroToggles,
         [](SettingsWindow& w) { w.DisplayVibroOn(); }, [](SettingsWindow& w) { w.DisplayVibroOff(); },
         "vibro_on", "vibro_off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HyperCasualButton& button = *(settings->*c.button);
        // Opened twice on purpose: with doubled listeners the two taps below would count 4
        // toggles, not 2.
        settings->OpenAnimated();
        settings->OpenAnimated();
        Seconds(0.4f);
        Tap(button);
        Seconds(0.4f);
        Tap(button);
        EXPECT_EQ(links.*c.toggles, 2);
        // The fake counts the toggles but reports no new state back, so the test calls the display
        // methods itself and checks the sprite they set.
        c.off(*settings);
        EXPECT_EQ(button.FirstSprite(), c.offSprite);
        c.on(*settings);
        EXPECT_EQ(button.FirstSprite(), c.onSprite);

        settings->CloseNow();
        // Raises the event directly, since a closed window cannot be reached by a tap. The count
        // must stay at 2, so the window no longer reacts to its button.
        button.OnClickUp().Raise();
        EXPECT_EQ(links.*c.toggles, 2) << "a closed window does not toggle";
    }
    EXPECT_EQ(links.soundToggles + links.vibroToggles, 4) << "each button flips only its own switch";
}

TEST_F(ScreensTest, ThePlayButtonActsOnThePressAndNeverStartsALevelTwice) {
    struct Case {
        bool onLevel;
        int starts;
    };
    // With no level running, the press starts one; with a level in play, it must not call
    // StartLevel and brings the HUD back.
    for (Case c : {Case{false, 1}, Case{true, 0}}) {
        links.onLevel = c.onLevel;
        links.starts = 0;
        menu->OpenNow();
        Press(ScreenPointOf(*menu->tapToPlayButton));
        // Read between the press and the release, so the start must already have been counted. The
        // same check after the release shows that letting go adds no second start.
        EXPECT_EQ(links.starts, c.starts) << c.onLevel;
        if (c.onLevel) {
            EXPECT_TRUE(hud->IsOpen()) << "back to the level in play";
        }
        Release(ScreenPointOf(*menu->tapToPlayButton));
        EXPECT_EQ(links.starts, c.starts) << c.onLevel;
    }
}

TEST_F(ScreensTest, TheGameOverNextButtonResetsAndCloses) {
    // The window is still closed here; activeSelf reads the button's own flag, so both layouts can
    // be checked before it opens.
    gameOver->SetNoVideo();
    EXPECT_FALSE(gameOver->continueButton->gameObject().activeSelf());
    gameOver->SetVideo();
    EXPECT_TRUE(gameOver->continueButton->gameObject().activeSelf());
    gameOver->OpenAnimated();
    Seconds(0.4f);
    EXPECT_TRUE(ui->IsDimmed());
    Tap(*gameOver->nextButton);
    // No wait comes before this check: unlike the completed window after a claim, this one resets
    // the level with the tap.
    EXPECT_EQ(links.resets, 1);
    EXPECT_TRUE(hud->IsOpen());
    Seconds(0.5f);
    EXPECT_FALSE(gameOver->gameObject().activeSelf());
    EXPECT_FALSE(ui->IsDimmed());
}

TEST_F(ScreensTest, WithoutLinksTheScreensWarnAndDoNothing) {
    // The fake is no longer installed but still exists, so a payment that reached it all the same
    // would show up in links.gems.
    ScreenLinks::Set(nullptr);
    engine::LogCapture log;
    Complete();
    Tap(*completed->claimButton);
    Seconds(2.1f);
    EXPECT_TRUE(log.Contains("the screens are not linked to the game"));
    EXPECT_EQ(links.gems, 0u);
    ScreenLinks::Set(&links);
}

}  // namespace
}  // namespace uitest
