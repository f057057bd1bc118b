/*
 * Runs an upgrade button against a fake wallet and checks when it unlocks, what a buy charges and
 * what the player hears. The fixture binds one upgrade to one button with a callback that counts
 * the buy and raises the level, so the button decides and charges while the callback changes the
 * level. Tests set the gold, step frames so the button can react, tap it through the scene's real
 * input path, then read level, gold, price text and sounds. Level and gold carry over inside a
 * test, so later expectations depend on the buys before them.
 */
#include "ui/UpgradeButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeScreenLinks.h"
#include "UiTestScene.h"
#include "effects/SoundController.h"
#include "engine/audio/Audio.h"

namespace uitest {
namespace {

// An upgrade with initial price 10 over levels 1 to 3, bound to one button.
class UpgradeButtonTest : public UiTestScene {
protected:
    UpgradeButtonTest() {
        upgrade.levelsRange = {1, 3};
        upgrade.valueRange = {1, 3};
        upgrade.initialPrice = 10;
        {
            // Button() opens and closes a batch of its own; this outer one is still open
            // afterwards, so priceText is also set before the button wakes.
            engine::AwakeBatch batch(scene);
            button = &Button<UpgradeButton>("Health");
            button->priceText = Label("Price", &button->gameObject());
        }
        // The level rises only in this callback. A refused click therefore leaves both levelUps
        // and the level as they were.
        button->SetData(&upgrade, [this] {
            ++levelUps;
            upgrade.LevelUp();
        });
        Frame();
    }
    // Interactivity as the player sees it: after the per-frame check.
    bool Interactive() {
        // The flag is read only after a step, because new gold shows in it once the per-frame
        // check has run.
        Frame();
        return button->isInteractive;
    }

    FakeScreenLinks links;
    MergeQueueData::Upgrade upgrade;
    UpgradeButton* button = nullptr;
    int levelUps = 0;
};

TEST_F(UpgradeButtonTest, ItIsInteractiveExactlyWhileTheGoldPaysThePrice) {
    EXPECT_EQ(button->priceText->text, "$10");
    struct Case {
        std::uint64_t gold;
        bool interactive;
    };
    // 9 and 10 stand on either side of the price, and 10 itself must be enough. The order also
    // makes the button lock again after being open.
    for (Case c : {Case{9, false}, Case{10, true}, Case{0, false}, Case{1000, true}}) {
        links.SetGold(c.gold);
        EXPECT_EQ(Interactive(), c.interactive) << c.gold;
    }
}

TEST_F(UpgradeButtonTest, ABuyRaisesTheLevelAndChargesTheShownPrice) {
    links.SetGold(10);
    // Lets the button see the gold and unlock before the press arrives.
    Frame();
    Tap(*button);
    EXPECT_EQ(upgrade.CurrentLevel(), 2);
    EXPECT_EQ(links.gold, 0u) << "the $10 shown, not the next level's price";
    EXPECT_EQ(button->priceText->text, "$20");
    EXPECT_FALSE(Interactive());

    // 25 gold less the $20 now shown leaves 5. No frame is stepped in between, so the button has
    // to accept the very press that follows the new gold.
    links.SetGold(25);
    Tap(*button);
    EXPECT_EQ(upgrade.CurrentLevel(), 3);
    EXPECT_EQ(links.gold, 5u);
    EXPECT_EQ(button->priceText->text, "MAX");
    links.SetGold(1000);
    EXPECT_FALSE(Interactive()) << "the last level is never for sale";
}

TEST_F(UpgradeButtonTest, AClickTheWalletCannotPayIsRefused) {
    links.SetGold(9);
    // Raising the event skips the event system, so only the purchase's own price check can stop
    // it: 9 gold against a price of 10.
    button->OnClickUp().Raise();  // a scripted click past the greyed button
    EXPECT_EQ(levelUps, 0);
    EXPECT_EQ(upgrade.CurrentLevel(), 1);
    EXPECT_EQ(links.gold, 9u);
}

TEST_F(UpgradeButtonTest, EachPressIsHeardAsABuyOrAsANo) {
    engine::Audio& audio = engine::Audio::Get();
    // The null device needs no sound hardware, yet the names of played sounds are still recorded.
    audio.Open(engine::Audio::Device::Null);
    const char* data = std::getenv("FORGEFALL_DATA_DIR");
    audio.LoadFolder(std::filesystem::path(data ? data : "data") / "audio");
    scene.CreateGameObject("Sound").AddComponent<SoundController>();
    Frame();
    // Returns the names played since the last call and empties the record.
    auto heard = [&audio] {
        std::vector<std::string> names;
        for (const engine::PlayedSound& p : audio.played()) names.push_back(p.name);
        audio.ClearPlayed();
        return names;
    };
    struct Case {
        std::uint64_t gold;
        std::vector<std::string> sounds;
    };
    // The rows share one upgrade and must stay in this order: 10 buys level 2, 5 is short of $20,
    // 1000 buys level 3, and then no gold helps.
    const Case cases[] = {
        {10, {"click", "buy"}},  // a button's click, then the upgrade's own sound
        {5, {"refuse"}},         // a locked button refuses the press
        {1000, {"click", "buy"}},
        {1000, {"refuse"}},  // the last level is reached
    };
    for (const Case& c : cases) {
        links.SetGold(c.gold);
        Frame();
        // Throws away whatever sounded before the tap, so that the comparison sees the tap alone.
        heard();
        Tap(*button);
        EXPECT_EQ(heard(), c.sounds) << c.gold;
    }
    audio.Close();
}

TEST_F(UpgradeButtonTest, ItReEvaluatesWhenEnabledAfterMissingGoldChanges) {
    button->gameObject().SetActive(false);
    links.SetGold(50);  // not heard while hidden
    EXPECT_EQ(links.goldChanged.SubscriberCount(), 0u);
    button->gameObject().SetActive(true);
    // Exactly one: enabling must subscribe again without adding a second listener.
    EXPECT_EQ(links.goldChanged.SubscriberCount(), 1u);
    EXPECT_TRUE(Interactive());
}

TEST_F(UpgradeButtonTest, BindingAgainReplacesTheOldUpgradeAndListeners) {
    MergeQueueData::Upgrade other;
    other.levelsRange = {1, 5};
    other.initialPrice = 4;
    int otherUps = 0;
    button->SetData(&other, [&] {
        ++otherUps;
        other.LevelUp();
    });
    // 4 gold pays the new upgrade's price but not the old price of 10, so a buy proves that the
    // new binding is the one in use.
    links.SetGold(4);
    Frame();
    Tap(*button);
    EXPECT_EQ(otherUps, 1);
    EXPECT_EQ(levelUps, 0);
    EXPECT_EQ(links.gold, 0u);
    EXPECT_EQ(button->priceText->text, "$8");
}

TEST_F(UpgradeButtonTest, AnUnboundButtonIsLocked) {
    // Placed 400 units from the fixture's button and never given data. With 1000 gold, only the
    // missing upgrade can keep it locked.
    UpgradeButton& unbound = Button<UpgradeButton>("Unbound", {0, 400});
    links.SetGold(1000);
    Frame();
    EXPECT_FALSE(unbound.isInteractive);
}

}  // namespace
}  // namespace uitest
