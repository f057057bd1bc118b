// The desktop's keys: Escape closes the settings window, then the developer
// menu, and nothing else; a development run's Delete counts only when a
// second press confirms the first in time. Played on the interface data with real key input.
#include "app/DesktopKeys.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "save/StowInitializer.h"
#include "ui/FakeScreenLinks.h"
#include "ui/InterfaceFixture.h"
#include "util/DeveloperMenu.h"

namespace {

using forgefall::DesktopKeys;

// Drives DesktopKeys inside a scene that holds the interface fixture, with time moving only when a
// test steps a frame. For Escape and the save-clearing hook the tests just inject keys and step
// the scene, then look at the windows or ask the hook. The two-second rule is tested by calling
// DeleteConfirmed with chosen times, so no frames need to pass.
constexpr float kFrame = 1.0f / 60;

class DesktopKeysTest : public ::testing::Test {
protected:
    DesktopKeysTest() {
        engine::Log::SetStderr(false);
        engine::Screen::SetSize(540, 960);
        uitest::LoadInterfaceFixture(scene);
        links.onReset = [] { HUD::Instance->OpenNow(); };
        Frame();
    }
    ~DesktopKeysTest() override { engine::Log::SetStderr(true); }

    void Frame() { scene.Step(kFrame); }
    // Adding 0.5 rounds to the nearest frame: 0.4 s is 24 frames, and a quotient just under 24
    // would otherwise be cut to 23.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) Frame();
    }
    // Down and up each get a frame of their own, so the scene sees the release and a later call
    // with the same key counts as a new press.
    void Key(engine::KeyCode key) {
        auto& input = scene.Service<engine::InputDevices>();
        input.InjectKey(key, true);
        Frame();
        input.InjectKey(key, false);
        Frame();
    }
    void Tap(const engine::Component& c) { uitest::TapCentre(scene, c, kFrame); }

    engine::Scene scene;
    uitest::FakeScreenLinks links;
};

TEST_F(DesktopKeysTest, EscapeClosesTheSettingsWindowThenTheDeveloperMenuAndElseDoesNothing) {
    DeveloperMenu& menu = scene.CreateGameObject("DeveloperMenu").AddComponent<DeveloperMenu>();
    DesktopKeys keys(scene, true, &menu);
    HUD& hud = *HUD::Instance;
    hud.TutorialView()->Hide();
    Key(engine::KeyCode::Escape);
    Seconds(0.4f);
    EXPECT_TRUE(hud.IsOpen()) << "with no window to close, Escape leaves the HUD as it was";

    Tap(*hud.settingsButton);
    Seconds(0.4f);
    ASSERT_TRUE(SettingsWindow::Instance->IsOpen());
    Key(engine::KeyCode::Escape);
    Seconds(0.4f);
    EXPECT_FALSE(SettingsWindow::Instance->IsOpen());
    EXPECT_TRUE(hud.IsOpen()) << "as the close button does, back to the HUD";

    // Both open: the settings window goes first, the menu's box next.
    menu.isVisible = true;
    Tap(*hud.settingsButton);
    Seconds(0.4f);
    Key(engine::KeyCode::Escape);
    Seconds(0.4f);
    EXPECT_FALSE(SettingsWindow::Instance->IsOpen());
    EXPECT_TRUE(menu.isVisible);
    Key(engine::KeyCode::Escape);
    // Checked without the 0.4 s wait the windows get: the menu's flag is already down after the
    // two frames of the key press.
    EXPECT_FALSE(menu.isVisible);
    EXPECT_TRUE(hud.IsOpen());

    // The close button still works after an Escape.
    Tap(*hud.settingsButton);
    Seconds(0.4f);
    ASSERT_TRUE(SettingsWindow::Instance->IsOpen());
    Tap(*SettingsWindow::Instance->closeButton);
    Seconds(0.4f);
    EXPECT_TRUE(hud.IsOpen());
}

TEST_F(DesktopKeysTest, DeleteClearsOnlyWhenASecondPressFollowsWithinTwoSeconds) {
    struct Case {
        const char* name;
        std::vector<float> presses;  // unscaled seconds
        std::vector<bool> confirmed;
    };
    // The limit includes 2 s itself, since 3 - 1 confirms. With presses at 1, 3.5 and 4, the
    // second comes 2.5 s late and arms again, and the third confirms it 0.5 s later. With 1, 1.5
    // and 2, the second press uses up the first, so the third only arms.
    const Case cases[] = {
        {"a single press", {1}, {false}},
        {"a second press 1.5 s later", {1, 2.5f}, {false, true}},
        {"a second press at exactly 2 s", {1, 3}, {false, true}},
        {"too late: the second press arms again", {1, 3.5f, 4}, {false, false, true}},
        {"a confirmed clear needs two new presses", {1, 1.5f, 2}, {false, true, false}},
    };
    // Each case gets new keys and a new log capture, so neither an armed press nor a counted
    // message carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopKeys keys(scene, true, nullptr);
        engine::LogCapture log;
        for (std::size_t i = 0; i < c.presses.size(); ++i)
            EXPECT_EQ(keys.DeleteConfirmed(c.presses[i]), c.confirmed[i]) << "press " << i;
        std::size_t asks = 0;
        // Each press that does not confirm asks once, so the expected count is the number of false
        // entries.
        for (bool confirmed : c.confirmed) asks += !confirmed;
        EXPECT_EQ(log.Count("press it again within 2 s to clear the saves"), asks);
    }
}

TEST_F(DesktopKeysTest, ANormalRunNeverAsksTheSavesToClear) {
    using Brindlex::StowVault::StowInitializer;
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "--dev" : "a normal run");
        DesktopKeys keys(scene, dev, nullptr);
        int asked = 0;
        auto& input = scene.Service<engine::InputDevices>();
        for (int press = 0; press < 2; ++press) {
            input.InjectKey(engine::KeyCode::Delete, true);
            Frame();
            // Asked while the key is still down, after the frame that saw it. In a development run
            // the first press only arms and the second, two frames later, confirms, which makes
            // one; a normal run stays at zero.
            asked += StowInitializer::deleteKeyPressed();
            input.InjectKey(engine::KeyCode::Delete, false);
            Frame();
        }
        EXPECT_EQ(asked, dev ? 1 : 0);
    }
}

}  // namespace
