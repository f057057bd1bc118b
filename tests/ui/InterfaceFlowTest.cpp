// The interface with the game's own level controller and wallet: a level is
// completed, the player taps claim, and the game moves on.
#include <gtest/gtest.h>

#include "InterfaceFixture.h"
#include "UiTestScene.h"
#include "economy/CurrencyController.h"
#include "engine/data/Loader.h"
#include "flow/LevelController.h"
#include "save/SaveTestUtil.h"
#include "ui/CompletedWindow.h"
#include "ui/CurrencyViewController.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/MainMenu.h"
#include "ui/ScreenLinks.h"
#include "ui/SettingsWindow.h"
#include "ui/TutorialView.h"
#include "ui/UI.h"
#include "ui/UpgradeButton.h"

namespace uitest {
namespace {

// Runs the loaded interface against the real LevelController and CurrencyController, so no fake
// links are installed here.
class InterfaceFlowTest : public Brindlex::StowVault::testing::CleanStow {
protected:
    InterfaceFlowTest() {
        engine::Screen::SetSize(540, 960);
        // The controllers are created before the interface is loaded, so they are already there
        // when it looks for something to link itself to.
        engine::GameObject& game = scene.CreateGameObject("Game");
        level = &game.AddComponent<LevelController>();
        wallet = &game.AddComponent<CurrencyController>();
        LoadInterfaceFixture(scene);
        Frame();
    }

    void Frame() { scene.Step(kFrame); }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) Frame();
    }
    void Tap(const engine::Component& c) { uitest::TapCentre(scene, c, kFrame); }

    engine::Scene scene;
    LevelController* level = nullptr;
    CurrencyController* wallet = nullptr;
};

TEST_F(InterfaceFlowTest, ClaimingTheRewardPaysTheGemsAndStartsTheNextLevel) {
    ASSERT_NE(ScreenLinks::Current(), nullptr) << "the interface links itself to the controllers";
    level->StartLevel();
    // Gives the wallet some gold, so that its fall from 40 to 0 with the next level can be seen.
    wallet->IncreaseGold(40);
    level->CompleteLevel();
    Seconds(0.5f);
    CompletedWindow& completed = *CompletedWindow::Instance;
    ASSERT_TRUE(completed.IsOpen());
    const std::uint64_t reward = wallet->LevelReward();
    // With a reward of 0, an unpaid claim would pass the gems check below as well.
    ASSERT_GT(reward, 0u);
    EXPECT_EQ(completed.rewardText->text, "+" + std::to_string(reward));
    EXPECT_EQ(completed.levelText->text, "LEVEL 1");

    Tap(*completed.claimButton);
    // The gems are in the wallet right after the tap; the counting text and the next level come
    // later.
    EXPECT_EQ(wallet->GemsAmount(), reward);
    // Covers the pause of the completed window after a claim, after which level 2 must be running
    // without a further tap.
    Seconds(2.1f);
    EXPECT_EQ(level->CurrentLevel(), 2);
    EXPECT_TRUE(level->IsOnLevel());
    EXPECT_EQ(wallet->GoldAmount(), 0u);
    EXPECT_TRUE(HUD::Instance->IsOpen());
    EXPECT_EQ(HUD::Instance->levelText->text, "LEVEL 2");
    // The counters show the new amounts with a delay, so their texts are read 1.1 s later than the
    // wallet.
    Seconds(1.1f);
    EXPECT_EQ(CurrencyViewController::Instance->gemsAmountTexts[0]->text, std::to_string(reward))
        << "the gems counter counted up to the new amount";
    EXPECT_EQ(CurrencyViewController::Instance->goldAmountTexts[0]->text, "0");
}

}  // namespace
}  // namespace uitest
