// The game's interface as data: tests/ui/fixtures/interface.json lays the
// five screens out on the 1080×1920 reference. These tests load it as the
// game loads its scene and play through it by taps.
#include <gtest/gtest.h>

#include "FakeScreenLinks.h"
#include "InterfaceFixture.h"
#include "UiTestScene.h"
#include "economy/CurrencyController.h"
#include "effects/SoundController.h"
#include "engine/data/Loader.h"
#include "engine/ui/ScrollRect.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "grid/MergeQueueData.h"
#include "ui/CompletedWindow.h"
#include "ui/CurrencyViewController.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/InvertedMaskUI.h"
#include "ui/MainMenu.h"
#include "ui/SettingsWindow.h"
#include "ui/TutorialView.h"
#include "ui/UI.h"
#include "ui/UpgradeButton.h"
#include "effects/VibrationController.h"

namespace uitest {
namespace {

// Each test loads the interface into a fresh scene. Both members exist before the constructor body
// runs, so the fake links are already installed when the screens are loaded. `links` is declared
// last and so destroyed first, which clears the installed links while the scene still exists.
class InterfaceDataTest : public ::testing::Test {
protected:
    InterfaceDataTest() {
        // The setting is not tied to this object, so the destructor has to switch the output back
        // on for the tests that follow.
        engine::Log::SetStderr(false);
        // Half the reference size in both directions, so one screen pixel is two canvas units.
        engine::Screen::SetSize(540, 960);
        LoadInterfaceFixture(scene);
        // Looks HUD::Instance up when a reset happens and does not capture it here.
        links.onReset = [] { HUD::Instance->OpenNow(); };
        Frame();
    }
    ~InterfaceDataTest() override { engine::Log::SetStderr(true); }

    void Frame() { scene.Step(kFrame); }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest whole frame; plain truncation could drop one when the
        // division comes out just under an integer.
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) Frame();
    }
    static engine::Vec2 Centre(const engine::Component& c) {
        // Corners 0 and 2 are opposite each other, so half their sum is the centre whatever the
        // pivot. The result is used as a pointer position as it is, which relies on the canvas
        // placing its corners in screen pixels.
        auto corners = c.gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners();
        return engine::Vec2((corners[0] + corners[2]) * 0.5f);
    }
    // A frame follows both the press and the release, so the interface meets them one after the
    // other.
    void Tap(const engine::Component& c) {
        auto& input = scene.Service<engine::InputDevices>();
        input.InjectMouse(Centre(c), true);
        Frame();
        input.InjectMouse(Centre(c), false);
        Frame();
    }
    std::vector<UIWindow*> Windows() const {
        return {HUD::Instance, MainMenu::Instance, CompletedWindow::Instance,
                GameOverWindow::Instance, SettingsWindow::Instance};
    }

    engine::Scene scene;
    FakeScreenLinks links;
};

TEST_F(InterfaceDataTest, StartUpShowsOnlyTheHud) {
    // These checks stop the test at a null pointer, because the lines below dereference the
    // instances.
    for (UIWindow* w : Windows()) ASSERT_NE(w, nullptr);
    ASSERT_NE(UI::Instance, nullptr);
    ASSERT_NE(CurrencyViewController::Instance, nullptr);
    for (UIWindow* w : Windows())
        EXPECT_EQ(w->gameObject().activeSelf(), w == HUD::Instance) << w->gameObject().name;
    EXPECT_FALSE(UI::Instance->IsDimmed());
    ASSERT_NE(HUD::Instance->TutorialView(), nullptr);
    EXPECT_NE(HUD::Instance->LevelUpgradeButton(), nullptr);
    EXPECT_NE(HUD::Instance->HealthUpgradeButton(), nullptr);
    EXPECT_NE(HUD::Instance->IncomeUpgradeButton(), nullptr);
}

TEST_F(InterfaceDataTest, EveryButtonOfEveryScreenIsOnScreenAndOnTop) {
    // Opens a window and tests its buttons as a finger would meet them: the centre must be on the
    // screen, and the front-most hit there must belong to the button or something under it, such
    // as its label. Another object in front would take the tap.
    auto check = [&](UIWindow& w) {
        w.OpenNow();
        Frame();
        for (auto* button : w.gameObject().GetComponentsInChildren<HyperCasualButton>()) {
            const engine::Vec2 p = Centre(*button);
            EXPECT_TRUE(p.x > 0 && p.y > 0 && p.x < 540 && p.y < 960) << button->gameObject().name;
            auto hits = engine::EventSystem::RaycastAll(scene, p);
            ASSERT_FALSE(hits.empty()) << button->gameObject().name;
            EXPECT_TRUE(hits.front().gameObject->transform().IsChildOf(button->transform()))
                << button->gameObject().name << " is covered by " << hits.front().gameObject->name;
        }
    };
    // The tutorial reacts to taps itself, so it must not lie in front of the HUD's buttons here.
    HUD::Instance->TutorialView()->Hide();
    // The completed window shows different buttons in different layouts, so it is checked three
    // times: as CalculateType sets it, then with the multi reward, then with no ads.
    CompletedWindow::Instance->CalculateType();
    for (UIWindow* w : Windows()) check(*w);
    CompletedWindow::Instance->SetMultiReward();
    check(*CompletedWindow::Instance);
    CompletedWindow::Instance->SetNoAds();
    check(*CompletedWindow::Instance);
}

TEST_F(InterfaceDataTest, APlayerTapsThroughSettingsALevelUpgradeAndTheReward) {
    HUD& hud = *HUD::Instance;
    hud.TutorialView()->Hide();
    Tap(*hud.settingsButton);
    Seconds(0.4f);
    EXPECT_TRUE(SettingsWindow::Instance->IsOpen());
    Tap(*SettingsWindow::Instance->vibroButton);
    EXPECT_EQ(links.vibroToggles, 1);
    Tap(*SettingsWindow::Instance->closeButton);
    Seconds(0.4f);
    EXPECT_TRUE(hud.IsOpen());

    MergeQueueData::Upgrade health;
    health.levelsRange = {1, 5};
    health.initialPrice = 10;
    hud.HealthUpgradeButton()->SetData(&health, [&] { health.LevelUp(); });
    // The balance is 0 when SetData runs, so the button has to work with gold that arrives later.
    // One purchase at 10 leaves 15 - 10 = 5, and the price shown goes from 10 to 20.
    links.SetGold(15);
    Frame();
    Tap(*hud.HealthUpgradeButton());
    EXPECT_EQ(health.CurrentLevel(), 2);
    EXPECT_EQ(links.gold, 5u);
    EXPECT_EQ(hud.HealthUpgradeButton()->priceText->text, "$20");

    CompletedWindow& completed = *CompletedWindow::Instance;
    completed.UpdateInfo();
    completed.CalculateType();
    completed.OpenAnimated();
    Seconds(0.4f);
    EXPECT_TRUE(UI::Instance->IsDimmed());
    Tap(*completed.claimButton);
    // The fake pays the multiplier times its reward of 25, so 25 gems mean a plain claim with no
    // bonus.
    EXPECT_EQ(links.gems, 25u);
    // Long enough to pass the pause of about 2 s between the claim and the reset.
    Seconds(2.2f);
    EXPECT_EQ(links.resets, 1);
    EXPECT_TRUE(hud.IsOpen());
}

TEST_F(InterfaceDataTest, TheFirstTapOnTheTutorialHidesIt) {
    TutorialView& tutorial = *HUD::Instance->TutorialView();
    Seconds(0.5f);
    Tap(tutorial);
    EXPECT_FALSE(tutorial.gameObject().activeSelf());
}

TEST_F(InterfaceDataTest, TheGameFlowDrivesTheScreensThroughItsEvents) {
    HUD& hud = *HUD::Instance;
    engine::GameObject& dataObject = scene.CreateGameObject("Merge Data");
    auto& data = dataObject.AddComponent<MergeQueueData>();
    data.initialPrefabLevel.levelsRange = {1, 4};
    data.initialPrefabLevel.initialPrice = 30;
    data.healthStep.levelsRange = {1, 4};
    data.healthStep.initialPrice = 20;
    data.incomeStep.levelsRange = {1, 1};
    data.incomeStep.initialPrice = 10;
    // Raising the event by hand gives the HUD the data for its three upgrade buttons. The income
    // range runs from 1 to 1, so that upgrade is already at its last level and its button reads
    // MAX, not the price of 10.
    Level::OnMergeDataReady.Raise(data);
    EXPECT_EQ(hud.LevelUpgradeButton()->priceText->text, "$30");
    EXPECT_EQ(hud.HealthUpgradeButton()->priceText->text, "$20");
    EXPECT_EQ(hud.IncomeUpgradeButton()->priceText->text, "MAX");
    LevelController::OnTutorialWanted.Raise(false);
    // Exactly the price: 30 gold must be enough for an upgrade that costs 30, leaving 0.
    links.SetGold(30);
    Frame();
    Tap(*hud.LevelUpgradeButton());
    EXPECT_EQ(data.initialPrefabLevel.CurrentLevel(), 2) << "the level's own upgrade went up";
    EXPECT_EQ(links.gold, 0u);

    CurrencyController::OnGoldShown.Raise(120, true);
    // The number counts up to its new value, so it is read after 1.1 s.
    Seconds(1.1f);
    EXPECT_EQ(CurrencyViewController::Instance->goldAmountTexts[0]->text, "120");

    links.level = 4;
    LevelController::OnCompletedReady.Raise();
    // No frame is stepped from here to the end, so IsOpen has to change with the event itself and
    // not when an animation finishes.
    LevelController::OnCompletedDue.Raise();
    EXPECT_TRUE(CompletedWindow::Instance->IsOpen());
    EXPECT_EQ(CompletedWindow::Instance->levelText->text, "LEVEL 4");
    EXPECT_FALSE(hud.IsOpen());
    LevelController::OnPlayOpened.Raise();
    LevelController::OnLevelNumberShown.Raise(4);
    EXPECT_TRUE(hud.IsOpen());
    EXPECT_EQ(hud.levelText->text, "LEVEL 4");
    LevelController::OnGameOver.Raise();
    EXPECT_TRUE(GameOverWindow::Instance->IsOpen());
    LevelController::OnMainMenuWanted.Raise();
    EXPECT_TRUE(MainMenu::Instance->IsOpen());
}

TEST_F(InterfaceDataTest, WithTheInterfaceGoneNobodyListensToTheFlow) {
    scene.Destroy(*scene.Find("Interface"));
    scene.Destroy(*scene.Find("Wallet"));
    // Steps the scene once after the two Destroy calls, before the subscriptions are checked.
    Frame();
    // These events do not belong to the scene and outlive the screens, so a subscription left
    // behind would later call into a destroyed object.
    EXPECT_FALSE(LevelController::OnPlayOpened.HasSubscribers());
    EXPECT_FALSE(Level::OnMergeDataReady.HasSubscribers());
    EXPECT_FALSE(CurrencyController::OnGoldShown.HasSubscribers());
    EXPECT_FALSE(VibrationController::OnVibroShown.HasSubscribers());
    EXPECT_FALSE(SoundController::OnSoundShown.HasSubscribers());
    // Screens that go away must leave alone the links that someone else installed.
    EXPECT_EQ(ScreenLinks::Current(), &links) << "the test's links stay";
}

}  // namespace
}  // namespace uitest
