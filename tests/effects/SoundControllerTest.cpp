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

// Runs the controller against the global audio object and reads back what that object recorded, so
// both have to be put into a known state around each test.
class SoundControllerTest : public FeedbackTest {
protected:
    SoundControllerTest() {
        engine::Audio& audio = engine::Audio::Get();
        // Nothing needs to be audible: the tests look at the recorded sounds, the music name and
        // the enabled flag.
        audio.Open(engine::Audio::Device::Null);
        // The variable names the data folder; without it, "data" is looked up relative to the
        // working directory.
        const char* data = std::getenv("FORGEFALL_DATA_DIR");
        audio.LoadFolder(std::filesystem::path(data ? data : "data") / "audio");
        // The list is static and still holds entries from earlier tests. The reference member is
        // already bound here, since members are initialised before the constructor body runs.
        shown.clear();
    }
    ~SoundControllerTest() override {
        engine::Audio::Get().Close();
        // A test may end with the sound switched off, and the audio object outlives it.
        engine::Audio::Get().SetEnabled(true);
        engine::Audio::Get().ClearPlayed();
    }

    // What the settings window was told to show, over every run of the test.
    static std::vector<std::string>& Shown() {
        // A function-local static lets the subscriber reach the list without capturing anything,
        // and keeps it across the several runs a test may make.
        static std::vector<std::string> list;
        return list;
    }

    // One run of the game with a sound controller. The subscription comes before the component is
    // added, so the state shown at start is recorded too, and the single frame lets the controller
    // start and the save be read before the test goes on.
    struct Game : SaveRun {
        Game()
            : SaveRun([](engine::Scene& s) {
                  // Class-wide events start clean with each run, as the settings window's do.
                  SoundController::OnSoundShown.Subscribe([](bool on) { Shown().push_back(on ? "on" : "off"); });
                  s.CreateGameObject("Sound").AddComponent<SoundController>();
              }) {
            Frames(1);
        }
        SoundController& S() { return Live(Live(scene.Find("Sound")).GetComponent<SoundController>()); }
    };

    // Whether an effect asked for now is heard.
    static bool Audible(SoundController& sound) {
        // Uses the button click as a probe. This wipes the record of played sounds, so look at
        // earlier sounds before calling it.
        engine::Audio::Get().ClearPlayed();
        sound.ButtonClicked();
        return !engine::Audio::Get().played().empty();
    }

    std::vector<std::string>& shown = Shown();
};

TEST_F(SoundControllerTest, NoSavedValueMeansSoundOnTheSettingsShowOnAndTheMusicPlays) {
    Game game;
    EXPECT_TRUE(game.S().IsSoundEnabled());
    EXPECT_EQ(shown, std::vector<std::string>{"on"});
    // Falling back to the default must not write it into the save.
    EXPECT_FALSE(Stow::KeyExists("isSoundEnabled"));
    EXPECT_EQ(engine::Audio::Get().music(), "music_loop");
    EXPECT_TRUE(Audible(game.S()));
}

TEST_F(SoundControllerTest, TheSavedSwitchIsShownAndAppliedAtTheNextStart) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "saved on" : "saved off");
        {
            Game first;
            // The first toggle forces a save whatever state the run started in; the second follows
            // only if that landed on the wrong side.
            first.S().ToggleSound();  // saved at least once
            if (first.S().IsSoundEnabled() != on) first.S().ToggleSound();
            first.Commit();
        }
        Restart();
        // Cleared before the second run is built, because its constructor already steps the frame
        // in which the switch is shown.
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
    // Drops the "on" recorded at start, leaving only what the toggles show.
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
        // Stores a 32-bit zero where a bool is expected. Read loosely it would mean off, so sound
        // staying on shows that the value was rejected, not converted.
        Stow::Save<std::int32_t>("isSoundEnabled", 0);
        first.Commit();
    }
    Restart();
    Game second;
    EXPECT_TRUE(second.S().IsSoundEnabled());
    EXPECT_TRUE(log.Contains("\"isSoundEnabled\" is unreadable"));
}

// Each row pairs a cue method with the data member that configures it. Name and volume are read
// from the controller, so retuning a volume does not break the test, but swapping two cues does.
TEST_F(SoundControllerTest, EachCuePlaysItsShippedSoundAtItsVolume) {
    struct Case {
        void (SoundController::*cue)();
        SoundController::Cue SoundController::*data;
    };
    const Case cases[] = {
        {&SoundController::FuseReleased, &SoundController::release},
        {&SoundController::ItemLanded, &SoundController::land},
        {&SoundController::BlockHit, &SoundController::blockHit},
        {&SoundController::LogBroke, &SoundController::breaks},
        {&SoundController::MetalClanked, &SoundController::metal},
        {&SoundController::DynamiteBlasted, &SoundController::blast},
        {&SoundController::WeaponBroke, &SoundController::weaponBreak},
        {&SoundController::FinishReached, &SoundController::finish},
        {&SoundController::LevelCompleted, &SoundController::complete},
        {&SoundController::RewardTicked, &SoundController::rewardTick},
        {&SoundController::RewardClaimed, &SoundController::claim},
        {&SoundController::LevelFailed, &SoundController::fail},
        {&SoundController::ButtonClicked, &SoundController::click},
        {&SoundController::UpgradeBought, &SoundController::upgradeBought},
        {&SoundController::UpgradeRefused, &SoundController::upgradeRefused},
    };
    Game game;
    SoundController& sound = game.S();
    for (const Case& c : cases) {
        const SoundController::Cue& cue = sound.*c.data;
        SCOPED_TRACE(cue.sound);
        // Checked apart from the playing, so a missing file is reported by name.
        EXPECT_TRUE(engine::Audio::Get().HasSound(cue.sound)) << "no such file in data/audio";
        engine::Audio::Get().ClearPlayed();
        (sound.*c.cue)();
        ASSERT_EQ(engine::Audio::Get().played().size(), 1u);
        EXPECT_EQ(engine::Audio::Get().played()[0].name, cue.sound);
        EXPECT_FLOAT_EQ(engine::Audio::Get().played()[0].params.volume, cue.volume);
        EXPECT_FLOAT_EQ(engine::Audio::Get().played()[0].params.pitch, 1.0f);
    }
}

// Item n plays at 2 to the power (n - 1) / 12, up to twelve semitones: item 2 at about 1.0595 and
// item 13 at 2. Item 15 would reach about 2.24 but stays at 2.
TEST_F(SoundControllerTest, EachItemOfADragSoundsASemitoneHigherUpToAnOctave) {
    Game game;
    engine::Audio::Get().ClearPlayed();
    for (int n = 1; n <= 15; ++n) game.S().ItemJoined(n, engine::Vec3(0));
    const auto& played = engine::Audio::Get().played();
    ASSERT_EQ(played.size(), 15u);
    EXPECT_FLOAT_EQ(played[0].params.pitch, 1.0f);
    EXPECT_NEAR(played[1].params.pitch, 1.0595f, 1e-4);  // one semitone
    // Stops at index 12, the first at the top pitch; from there on the pitch no longer rises.
    for (std::size_t i = 1; i < 13; ++i) EXPECT_GT(played[i].params.pitch, played[i - 1].params.pitch) << i;
    EXPECT_NEAR(played[12].params.pitch, 2.0f, 1e-5);
    EXPECT_FLOAT_EQ(played[14].params.pitch, 2.0f) << "held at the top";
}

TEST_F(SoundControllerTest, TheMeltLoopRunsWhileAnyItemMelts) {
    Game game;
    SoundController& sound = game.S();
    engine::Scene& scene = game.scene;
    engine::GameObject& a = scene.CreateGameObject("A");
    engine::GameObject& b = scene.CreateGameObject("B");
    engine::Audio::Get().ClearPlayed();
    sound.MeltStarted(a);
    sound.MeltStarted(b);
    // A is reported twice but stopped only once below. The loop must still end after B stops, so
    // melters are tracked by object, not by counting calls.
    sound.MeltStarted(a);
    ASSERT_EQ(engine::Audio::Get().played().size(), 1u) << "one loop for all melters";
    EXPECT_TRUE(engine::Audio::Get().played()[0].loop);
    EXPECT_EQ(engine::Audio::Get().played()[0].name, "melt");
    sound.MeltStopped(a);
    EXPECT_TRUE(sound.IsMeltLooping()) << "B still melts";
    sound.MeltStopped(b);
    EXPECT_FALSE(sound.IsMeltLooping());
    sound.MeltStopped(b);  // a second stop is harmless

    sound.ToggleSound();
    sound.MeltStarted(a);
    EXPECT_FALSE(sound.IsMeltLooping()) << "switched off";
    // Takes A off the melters while the sound is off, so the start after switching back on is a
    // fresh one.
    sound.MeltStopped(a);
    sound.ToggleSound();
    sound.MeltStarted(a);
    EXPECT_TRUE(sound.IsMeltLooping());
}

}  // namespace
}  // namespace feedbacktest
