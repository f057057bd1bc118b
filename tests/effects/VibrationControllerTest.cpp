// VibrationController: each trigger plays its preset once the throttle allows,
// nothing while switched off, and the switch survives a restart.
#include <string>
#include <vector>

#include "effects/FeedbackFixture.h"
#include "effects/VibrationController.h"
#include "save/Stow.h"

namespace feedbacktest {
namespace {

using Brindlex::StowVault::Stow;
using engine::platform::HapticPattern;

class VibrationControllerTest : public FeedbackTest {
protected:
    VibrationControllerTest() { Shown().clear(); }

    // What the settings window was told to show, over every run of the test.
    static std::vector<std::string>& Shown() {
        static std::vector<std::string> shown;
        return shown;
    }

    // A run with the controller; its first frame pulls the save.
    struct Game : SaveRun {
        explicit Game(bool pullerFirst = false)
            : SaveRun(
                  [](engine::Scene& s) {
                      // Class-wide events start clean with each run, as the settings window's do.
                      VibrationController::OnVibroShown.Subscribe(
                          [](bool on) { Shown().push_back(on ? "on" : "off"); });
                      s.CreateGameObject("Vibration").AddComponent<VibrationController>();
                  },
                  pullerFirst) {
            Frames(1);
        }
        VibrationController& V() {
            return Live(Live(scene.Find("Vibration")).GetComponent<VibrationController>());
        }
    };

    std::vector<HapticPattern> Patterns() const {
        std::vector<HapticPattern> out;
        for (const auto& e : Played()) out.push_back(e.pattern);
        return out;
    }

    std::vector<std::string>& shown = Shown();
};

TEST_F(VibrationControllerTest, EachTriggerPlaysItsPresetAndStartsTheThrottle) {
    struct Case {
        const char* name;
        // A pointer to a member function, so one loop can call every trigger on the same
        // controller.
        void (VibrationController::*trigger)();
        HapticPattern pattern;
    };
    const std::vector<Case> cases = {
        {"selection", &VibrationController::TriggerSelection, HapticPattern::Selection},
        {"success", &VibrationController::TriggerSuccess, HapticPattern::Success},
        {"warning", &VibrationController::TriggerWarning, HapticPattern::Warning},
        {"failure", &VibrationController::TriggerFailure, HapticPattern::Failure},
        {"light impact", &VibrationController::TriggerLightImpact, HapticPattern::Light},
        {"medium impact", &VibrationController::TriggerMediumImpact, HapticPattern::Medium},
        {"heavy impact", &VibrationController::TriggerHeavyImpact, HapticPattern::Heavy},
    };
    Game game;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has just started the throttle, and no frame runs between cases to
        // count it down.
        game.V().currentDelay = 0;
        engine::platform::Haptics::Device().ClearPlayed();
        (game.V().*c.trigger)();
        EXPECT_EQ(Patterns(), std::vector<HapticPattern>{c.pattern});
        // Playing refills the countdown with the full delay.
        EXPECT_FLOAT_EQ(game.V().currentDelay, game.V().delay);
    }
}

TEST_F(VibrationControllerTest, OneThrottleSilencesTheIncidentalKindsUntilTheDelayIsCounted) {
    Game game;
    game.V().TriggerMediumImpact();
    game.V().TriggerLightImpact();  // same moment: a burst gives one bump
    game.V().TriggerSelection();
    EXPECT_EQ(Patterns(), std::vector<HapticPattern>{HapticPattern::Medium});

    // 0.025 s frames: after one the throttle still holds, after two exactly
    // the delay has been counted and the next vibration plays.
    game.Frames(1, 0.025f);
    game.V().TriggerLightImpact();
    EXPECT_EQ(Played().size(), 1u);
    game.Frames(1, 0.025f);
    game.V().TriggerLightImpact();
    EXPECT_EQ(Patterns(),
              (std::vector<HapticPattern>{HapticPattern::Medium, HapticPattern::Light}));
}

TEST_F(VibrationControllerTest, HeavyAndFailureIgnoreTheThrottleAndRestartIt) {
    struct Case {
        const char* name;
        void (VibrationController::*trigger)();
        HapticPattern pattern;
    };
    for (Case c :
         {Case{"heavy impact", &VibrationController::TriggerHeavyImpact, HapticPattern::Heavy},
          Case{"failure", &VibrationController::TriggerFailure, HapticPattern::Failure}}) {
        SCOPED_TRACE(c.name);
        Game game;
        engine::platform::Haptics::Device().ClearPlayed();
        game.V().TriggerMediumImpact();  // a melt just before the finish
        game.Frames(1, 0.025f);
        (game.V().*c.trigger)();
        EXPECT_EQ(Patterns(), (std::vector<HapticPattern>{HapticPattern::Medium, c.pattern}));
        EXPECT_FLOAT_EQ(game.V().currentDelay, game.V().delay);  // restarted
        game.Frames(1, 0.025f);
        game.V().TriggerLightImpact();  // 0.025 s after it: still throttled
        (game.V().*c.trigger)();        // and the same meaningful kind again plays
        EXPECT_EQ(Patterns(),
                  (std::vector<HapticPattern>{HapticPattern::Medium, c.pattern, c.pattern}));
    }
}

TEST_F(VibrationControllerTest, NoSavedValueMeansOnAndTheSettingsShowOn) {
    Game game;
    EXPECT_TRUE(game.V().IsVibroEnabled());
    EXPECT_EQ(shown, std::vector<std::string>{"on"});
    // Falling back to on is only a default; loading does not write it to the save.
    EXPECT_FALSE(Stow::KeyExists("isVibroEnabled"));
}

TEST_F(VibrationControllerTest, SwitchedOffPlaysNothingAndDoesNotRestartTheThrottle) {
    Game game;
    game.V().ToggleVibro();
    game.V().TriggerHeavyImpact();
    game.V().TriggerLightImpact();
    EXPECT_TRUE(Played().empty());
    // The two triggers while switched off leave the countdown at zero, which is why the trigger
    // after switching back on can play without a frame in between.
    EXPECT_FLOAT_EQ(game.V().currentDelay, 0);

    // Back on, the first trigger plays at once: nothing was throttled meanwhile.
    game.V().ToggleVibro();
    game.V().TriggerLightImpact();
    EXPECT_EQ(Patterns(), std::vector<HapticPattern>{HapticPattern::Light});
}

TEST_F(VibrationControllerTest, TogglingShowsAndSavesEachState) {
    Game game;
    // Loading has already recorded an "on", which would otherwise stand before the two toggles in
    // the list.
    shown.clear();
    game.V().ToggleVibro();
    EXPECT_FALSE(game.V().IsVibroEnabled());
    // Read back without a Commit, so the new value is available from the facade before any frame
    // has written it to disk.
    EXPECT_FALSE(Stow::Load<bool>("isVibroEnabled"));
    game.V().ToggleVibro();
    EXPECT_TRUE(game.V().IsVibroEnabled());
    EXPECT_TRUE(Stow::Load<bool>("isVibroEnabled"));
    EXPECT_EQ(shown, (std::vector<std::string>{"off", "on"}));
}

TEST_F(VibrationControllerTest, TheOffSwitchSurvivesARestart) {
    {
        Game first;
        first.V().ToggleVibro();
        // The value has to reach the file here, because Restart keeps nothing else. The enclosing
        // scope ends the first scene before the facade is cleaned.
        first.Commit();
    }
    Restart();
    // Drops the first run's "on" and "off", so the single "off" expected below can only come from
    // the second run's load.
    shown.clear();
    Game second;
    EXPECT_FALSE(second.V().IsVibroEnabled());
    EXPECT_EQ(shown, std::vector<std::string>{"off"});
    second.V().TriggerHeavyImpact();
    EXPECT_TRUE(Played().empty());
}

// Starts run in creation order, so a puller made first has pulled before the
// controller subscribes; the switch is read all the same.
TEST_F(VibrationControllerTest, APullerMadeFirstStillLoadsTheSwitch) {
    {
        Game first;
        first.V().ToggleVibro();
        first.Commit();
    }
    Restart();
    // Only the second run reverses the order; the first uses the usual one to put an "off" on
    // disk.
    Game second(/*pullerFirst=*/true);
    EXPECT_FALSE(second.V().IsVibroEnabled());
}

TEST_F(VibrationControllerTest, ASavedSwitchOfAnotherKindIsLoggedAndLeavesVibrationOn) {
    {
        // A run without a controller, so nothing but this test writes the key.
        SaveRun first;
        first.Frames(1);
        // Stores an integer where the controller expects a bool. The value is 0, so a conversion
        // would read as off; ending up on shows that the entry is rejected and the default kept.
        Stow::Save<std::int32_t>("isVibroEnabled", 0);
        first.Commit();
    }
    Restart();
    Game second;
    EXPECT_TRUE(second.V().IsVibroEnabled());
    EXPECT_TRUE(log.Contains("\"isVibroEnabled\" is unreadable"));
}

TEST_F(VibrationControllerTest, WithoutASaveFileTheSwitchStillWorksAndTheFailedSaveIsLogged) {
    // A plain scene with no save bootstrap or puller, so there is no open save behind the switch.
    engine::Scene scene;
    auto& vibration = scene.CreateGameObject("Vibration").AddComponent<VibrationController>();
    scene.Step(kFrame);
    // The switch flips in memory even though saving it fails; the failure only reaches the log.
    vibration.ToggleVibro();
    EXPECT_FALSE(vibration.IsVibroEnabled());
    EXPECT_TRUE(log.Contains("Could not save \"isVibroEnabled\""));
}

}  // namespace
}  // namespace feedbacktest
