// SoundController: the sound switch is on without a saved value, shows and
// applies the saved one at start, and each toggle shows, applies and saves
// the new state; the music starts once the save is known.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/FeedbackFixture.h"
#include "effects/SoundController.h"
#include "engine/audio/Audio.h"
#include "save/Stow.h"

namespace feedbacktest {
namespace {

using Brindlex::StowVault::Stow;

class SoundControllerTest : public FeedbackTest {
protected:
    SoundControllerTest() {
        engine::Audio& audio = engine::Audio::Get();
        audio.Open(engine::Audio::Device::Null);
        const char* data = std::getenv("FORGEFALL_DATA_DIR");
        audio.LoadFolder(std::filesystem::path(data ? data : "data") / "audio");
        SoundController::settingsWindow.DisplaySoundsOn = [this] { shown.push_back("on"); };
        SoundController::settingsWindow.DisplaySoundsOff = [this] { shown.push_back("off"); };
    }
    ~SoundControllerTest() override {
        SoundController::settingsWindow = {};
        engine::Audio::Get().Close();
        engine::Audio::Get().SetEnabled(true);
        engine::Audio::Get().ClearPlayed();
    }

    struct Game : SaveRun {
        Game()
            : SaveRun([](engine::Scene& s) { s.CreateGameObject("Sound").AddComponent<SoundController>(); }) {
            Frames(1);
        }
        SoundController& S() { return Live(Live(scene.Find("Sound")).GetComponent<SoundController>()); }
    };

    // Whether an effect asked for now is heard.
    static bool Audible(SoundController& sound) {
        engine::Audio::Get().ClearPlayed();
        sound.Play("click");
        return !engine::Audio::Get().played().empty();
    }

    std::vector<std::string> shown;
};

TEST_F(SoundControllerTest, NoSavedValueMeansSoundOnTheSettingsShowOnAndTheMusicPlays) {
    Game game;
    EXPECT_TRUE(game.S().IsSoundEnabled());
    EXPECT_EQ(shown, std::vector<std::string>{"on"});
    EXPECT_FALSE(Stow::KeyExists("isSoundEnabled"));
    EXPECT_EQ(engine::Audio::Get().music(), "music_loop");
    EXPECT_TRUE(Audible(game.S()));
}

TEST_F(SoundControllerTest, TheSavedSwitchIsShownAndAppliedAtTheNextStart) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "saved on" : "saved off");
        {
            Game first;
            first.S().ToggleSound();  // saved at least once
            if (first.S().IsSoundEnabled() != on) first.S().ToggleSound();
            first.Commit();
        }
        Restart();
        shown.clear();
        Game second;
        EXPECT_EQ(second.S().IsSoundEnabled(), on);
        EXPECT_EQ(shown, std::vector<std::string>{on ? "on" : "off"});
        EXPECT_EQ(engine::Audio::Get().enabled(), on);
        EXPECT_EQ(Audible(second.S()), on);
        EXPECT_EQ(engine::Audio::Get().music(), "music_loop") << "paused while off, not forgotten";
        Restart();
    }
}

TEST_F(SoundControllerTest, EachToggleShowsAppliesAndSavesTheNewState) {
    Game game;
    shown.clear();
    game.S().ToggleSound();
    EXPECT_EQ(shown, std::vector<std::string>{"off"});
    EXPECT_FALSE(Stow::Load<bool>("isSoundEnabled"));
    EXPECT_FALSE(Audible(game.S()));
    game.S().ToggleSound();
    EXPECT_EQ(shown, (std::vector<std::string>{"off", "on"}));
    EXPECT_TRUE(Stow::Load<bool>("isSoundEnabled"));
    EXPECT_TRUE(Audible(game.S()));
}

TEST_F(SoundControllerTest, ASavedSwitchOfAnotherKindIsLoggedAndLeavesSoundOn) {
    {
        SaveRun first;
        first.Frames(1);
        Stow::Save<std::int32_t>("isSoundEnabled", 0);
        first.Commit();
    }
    Restart();
    Game second;
    EXPECT_TRUE(second.S().IsSoundEnabled());
    EXPECT_TRUE(log.Contains("\"isSoundEnabled\" is unreadable"));
}

}  // namespace
}  // namespace feedbacktest
