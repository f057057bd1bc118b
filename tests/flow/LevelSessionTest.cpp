// The level session end to end on a small scene: start-up from the save,
// completion and its reward, losing, moving on, and a restart on the same
// save folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "effects/ParticlesController.h"
#include "effects/VisualEffect.h"
#include "engine/core/Application.h"
#include "engine/render/ParticleSystem.h"
#include "flow/FlowFixture.h"
#include "effects/VibrationController.h"
#include "engine/platform/Haptics.h"

using Brindlex::StowVault::Stow;

namespace flowtest {
namespace {

// The suite's name is spelled out in the filter string of RunResumeCheck, so renaming this class
// or ResumeInAFreshProcess needs the same change there.
class LevelSessionTest : public FlowTest {};

// Shared by RunResumeCheck, which sets the variable for the child, and ResumeInAFreshProcess,
// which reads it back.
constexpr const char* kResumeVariable = "FORGEFALL_FLOW_RESUME";

// Runs ResumeInAFreshProcess in a new process of this test program and
// returns its exit status.
int RunResumeCheck(const std::string& folder, int level, int index, std::uint64_t gems) {
    // On Linux this link names the running executable, so the child is the same test program
    // whatever the working directory or argv[0].
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter keeps the child to a single test. Without it the child would run the completion
    // test too and start further processes.
    std::string filter = "--gtest_filter=LevelSessionTest.ResumeInAFreshProcess";
    // The four fields are split by spaces and read back with >>, so the folder's path must hold no
    // whitespace. For level 2, index 1 and 37 gems the value ends in " 2 1 37".
    std::string setting = std::string(kResumeVariable) + "=" + folder + " " + std::to_string(level) + " " +
                          std::to_string(index) + " " + std::to_string(gems);
    // Both arrays hold bare pointers into self, filter and setting, so those strings must stay
    // alive and unchanged until the spawn, and each array must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<char*> envp;
    // The child gets a copy of this process's environment plus the one setting; the parent's own
    // environment stays as it is.
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(setting.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno. The -1 given back on failure
    // cannot be mistaken for an exit status, which lies in 0 to 255.
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    // A child ended by a signal has no exit status and also yields -1, so a crash fails the
    // caller's comparison with 0 just as a failed expectation does.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(LevelSessionTest, AFirstStartSpawnsTemplateZeroAtLevelOneWithTheTutorial) {
    // Both values differ from the ones expected below (60 and 0), so the checks pass only if
    // start-up really sets them.
    engine::Application::SetTargetFrameRate(-1);
    engine::Application::SetVSyncCount(1);
    Game game(3);
    int starts = 0;
    // Starts as true so that the EXPECT_FALSE below also fails when the handler never runs. The
    // handler is subscribed before the first frame because the start event comes during that
    // frame.
    bool bonusSeenAtStart = true;
    game.controller->OnLevelStart().Subscribe([&] {
        ++starts;
        bonusSeenAtStart = game.controller->IsBonusLevel();
    });
    game.Frames(1);

    EXPECT_EQ(game.controller->CurrentLevel(), 1);
    EXPECT_EQ(game.generator->currentLevelsIndex, 0);
    EXPECT_EQ(game.LiveName(), "Start 0");
    EXPECT_TRUE(game.controller->IsOnLevel());
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(bonusSeenAtStart);
    EXPECT_EQ(calls.tutorialShown, 1);
    EXPECT_EQ(calls.tutorialHidden, 0);
    EXPECT_EQ(calls.hudLevel, 1);
    EXPECT_EQ(engine::Application::vSyncCount(), 0);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(game.wallet->GoldAmount(), 0u);
    EXPECT_EQ(game.wallet->GemsAmount(), 0u);
    // The live level is a filled copy, not the template.
    EXPECT_NE(game.Live(), game.startingTemplates[0]);
    EXPECT_EQ(game.Live()->GridItems()->ItemsCount(), 9);
    EXPECT_EQ(game.Live()->currentColumnIndex, 0);
}

TEST_F(LevelSessionTest, CompletingPaysTheDrawnGemsOnClaimAndARestartResumesTheNextLevel) {
    std::uint64_t reward = 0;
    {
        Game game(3);
        game.controller->delayAfterLevelComplete = 1.0f;
        int completions = 0;
        game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
        game.Frames(1);

        // The finish completes the level 0.7 s later: after 0.6 s there is no completion yet,
        // after 0.8 s there is exactly one.
        game.controller->ReachFinish({0, -10, 0});
        game.Seconds(0.6f);
        EXPECT_EQ(completions, 0);
        game.Seconds(0.2f);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(game.controller->IsLevelCompleted());
        EXPECT_FALSE(game.controller->IsOnLevel());
        reward = game.wallet->LevelReward();
        // The reward is drawn at random from 30 up to 49, so the test keeps the drawn value and
        // compares later amounts with it.
        EXPECT_GE(reward, 30u);
        EXPECT_LT(reward, 50u);
        EXPECT_GE(game.wallet->AdRewardMultiplier(), 2u);
        EXPECT_LT(game.wallet->AdRewardMultiplier(), 10u);
        EXPECT_EQ(game.wallet->GemsAmount(), 0u) << "gems are paid on claim, not on completion";

        EXPECT_EQ(calls.completedOpened, 0);
        // The window waits delayAfterLevelComplete, here 1 s, from the completion at about 0.7 s.
        // It is still shut at 0.8 s and has opened once by 1.9 s.
        game.Seconds(1.1f);
        EXPECT_EQ(calls.completedOpened, 1);

        // Gold is put in the wallet so that the zero checks after the reset mean something: gold
        // does not carry over to the next level, while gems do.
        game.wallet->IncreaseGold(25);
        game.wallet->AddLevelReward(1);
        EXPECT_EQ(game.wallet->GemsAmount(), reward);
        game.controller->ResetLevel();
        // The second call must change nothing. If it counted, the level would be 3 and the themes
        // would have stepped twice.
        game.controller->ResetLevel();  // a second click on the same window

        EXPECT_EQ(game.controller->CurrentLevel(), 2);
        EXPECT_EQ(game.LiveName(), "Start 1");
        EXPECT_EQ(game.ThemeSteps(), 1);
        EXPECT_EQ(calls.tutorialHidden, 1);
        EXPECT_EQ(Stow::Load<std::int32_t>("CurrentLevel"), 2);
        EXPECT_EQ(Stow::Load<std::int32_t>("currentLevelsIndex"), 1);
        EXPECT_EQ(Stow::Load<std::uint64_t>("GoldAmount"), 0u);
        EXPECT_EQ(Stow::Load<std::uint64_t>("GemsAmount"), reward);
        EXPECT_EQ(game.wallet->GoldAmount(), 0u);
        EXPECT_TRUE(game.controller->IsOnLevel());
        // Six more frames, 0.1 s, run on the new level before the scene ends. The child sees only
        // what this run leaves in the folder.
        game.Frames(6);
    }
    // The scene is gone; a second process reads only the file.
    EXPECT_TRUE(std::filesystem::exists(dir / "main.stw"));
    // The save folder belongs to the fixture, not to the inner scope, so it is still there for the
    // child. The child must find level 2, template index 1 and the claimed gems.
    EXPECT_EQ(RunResumeCheck(dir.path(), 2, 1, reward), 0);
}

// The other half of the test above, run in a process of its own: started
// with FORGEFALL_FLOW_RESUME="folder level index gems" it checks that a new
// game on that folder resumes there; started without, it does nothing.
TEST_F(LevelSessionTest, ResumeInAFreshProcess) {
    const char* resume = std::getenv(kResumeVariable);
    // GTEST_SKIP returns from the test body, so an ordinary run of the whole program stops here
    // and never parses a missing value.
    if (!resume) GTEST_SKIP() << "run by the completion test in a process of its own";
    std::istringstream in(resume);
    std::string folder;
    int level = 0, index = 0;
    std::uint64_t gems = 0;
    in >> folder >> level >> index >> gems;
    // The path has to be set before the Game is built, because the constructor already wakes the
    // components that deal with the save.
    engine::Application::SetPersistentDataPath(folder);
    Game next(3);
    next.Frames(1);
    EXPECT_EQ(next.controller->CurrentLevel(), level);
    EXPECT_EQ(next.generator->currentLevelsIndex, index);
    EXPECT_EQ(next.LiveName(), "Start " + std::to_string(index));
    EXPECT_EQ(next.wallet->GemsAmount(), gems);
    EXPECT_EQ(next.wallet->GoldAmount(), 0u);
    // Past level 1 the tutorial is told to hide once; at level 1 it is shown instead and the
    // hidden count stays 0.
    EXPECT_EQ(calls.tutorialHidden, level > 1 ? 1 : 0);
}

TEST_F(LevelSessionTest, MovingOnBeforeTheCompletedWindowOpensKeepsItShut) {
    Game game(2);
    game.controller->delayAfterLevelComplete = 1.0f;
    game.Frames(1);
    game.controller->CompleteLevel();
    game.controller->ResetLevel();
    // Two seconds is twice the window's delay, so a window left pending by CompleteLevel would
    // have opened by now.
    game.Seconds(2.0f);
    EXPECT_EQ(calls.completedOpened, 0);
    EXPECT_EQ(game.LiveName(), "Start 1");
}

TEST_F(LevelSessionTest, AFinishSplashesOnTheFinishLineUnderTheItemAndBumps) {
    Game game(1);
    game.Frames(1);
    game.scene.CreateGameObject("Vibration").AddComponent<VibrationController>();
    // The haptics device is reached through a static call and outlives a single scene, so its
    // record is emptied to make the count below cover this finish alone.
    engine::platform::Haptics::Device().ClearPlayed();
    engine::GameObject& effects = game.scene.CreateGameObject("Effects");
    engine::GameObject& splashObject = game.scene.CreateGameObject("Splash", &effects.transform());
    splashObject.AddComponent<engine::ParticleSystem>().playOnAwake = false;
    VisualEffect& splash = splashObject.AddComponent<VisualEffect>();
    effects.AddComponent<ParticlesController>().splashPs = &splash;

    game.controller->ReachFinish({2, -9.5f, 1});

    // The fixture's finish line is at height -10.
    EXPECT_EQ(splash.transform().position(), engine::Vec3(2, -9.9f, 1));
    const auto& played = engine::platform::Haptics::Device().played();
    // An ASSERT, since the next line reads element 0 and must not run on an empty record.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].pattern, engine::platform::HapticPattern::Heavy);
    // Instance is class-wide, while the controller it points to ends with this scene; clearing it
    // keeps a later test from reaching a dead object.
    ParticlesController::Instance = nullptr;
}

TEST_F(LevelSessionTest, TwoFinishContactsCompleteOnceSevenTenthsOfASecondAfterTheSecond) {
    Game game(1);
    int completions = 0;
    game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
    game.Frames(1);

    game.controller->ReachFinish({0, 0, 0});
    game.Seconds(0.5f);
    // The second contact restarts the wait. Completion moves from 0.7 s to 0.5 + 0.7 = 1.2 s, so
    // there is none at 1.1 s and one at 1.3 s. The last second shows that no second completion
    // follows.
    game.controller->ReachFinish({0, 0, 0});
    game.Seconds(0.6f);
    EXPECT_EQ(completions, 0);
    game.Seconds(0.2f);
    EXPECT_EQ(completions, 1);
    game.Seconds(1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(LevelSessionTest, AnObstacleLostWithItemsLeftGoesOnAndWithNoneLosesOnce) {
    Game game(2);
    int fails = 0;
    game.controller->OnLevelFail().Subscribe([&] { ++fails; });
    game.Frames(1);

    // The grid still holds its nine items here, so the call leaves the level running.
    game.controller->LoseIfGridEmpty();
    EXPECT_EQ(fails, 0);
    EXPECT_TRUE(game.controller->IsOnLevel());

    game.EmptyGrid();
    game.controller->LoseIfGridEmpty();
    // The repeated call finds the level already failed and must raise neither a second fail event
    // nor a second game-over window.
    game.controller->LoseIfGridEmpty();
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(calls.gameOverOpened, 1);
    EXPECT_TRUE(game.controller->IsLevelFailed());
    EXPECT_FALSE(game.controller->IsOnLevel());

    // A finish after the loss changes nothing: the first outcome wins.
    int completions = 0;
    game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
    game.controller->CompleteLevel();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(game.controller->IsLevelCompleted());
}

TEST_F(LevelSessionTest, MovingOnAfterALossRebuildsTheSameTemplateAtTheNextLevelNumber) {
    Stow::Reset();
    Game game(3);
    game.Frames(1);
    game.controller->SetCurrentLevel(7);
    game.generator->currentLevelsIndex = 2;
    // Rebuilds the live level from the number and index just set, so the loss below happens on
    // level 7, built from template 2.
    game.controller->OnPreapareLevel();
    game.Frames(1);
    game.EmptyGrid();
    game.controller->LoseIfGridEmpty();

    game.controller->ResetLevel();

    EXPECT_EQ(game.controller->CurrentLevel(), 8);
    EXPECT_EQ(calls.hudLevel, 8);
    EXPECT_EQ(game.LiveName(), "Start 2");
    // After a loss only the level number moves on, from 7 to 8. The template index and the colour
    // theme advance after a completion, not here.
    EXPECT_EQ(game.generator->currentLevelsIndex, 2);
    EXPECT_EQ(game.ThemeSteps(), 0);
    EXPECT_FALSE(game.controller->IsLevelFailed());
    EXPECT_TRUE(game.controller->IsOnLevel());
    EXPECT_EQ(Stow::Load<std::int32_t>("currentLevelsIndex"), 2);
}

TEST_F(LevelSessionTest, AStoredSaveResumesWhicheverOrderTheSceneWakesTheControllersIn) {
    for (bool managerFirst : {false, true}) {
        SCOPED_TRACE(managerFirst ? "manager first" : "manager last");
        Stow::Reset();
        // Handlers left on this class-wide event by the previous pass are dropped, so each wake
        // order starts from the same state.
        Stow::OnDefaultSavePulled.RemoveAll();
        {
            Game seed(3);
            seed.Frames(1);
            // The stored types must match what the controllers load: 32-bit signed for the level
            // and index, 64-bit unsigned for the gems.
            Stow::Save("CurrentLevel", std::int32_t{5});
            Stow::Save("currentLevelsIndex", std::int32_t{2});
            Stow::Save("GemsAmount", std::uint64_t{123});
            seed.Frames(6);
        }
        // Reset separates the two games, so the second one has to get its values from the save
        // folder.
        Stow::Reset();
        Game game(3, 0, managerFirst);
        game.Frames(1);
        EXPECT_EQ(game.controller->CurrentLevel(), 5);
        EXPECT_EQ(game.LiveName(), "Start 2");
        EXPECT_EQ(game.wallet->GemsAmount(), 123u);
    }
}

TEST_F(LevelSessionTest, ABonusLevelAtStartDoublesTheRewardAndDoesNotStickToTheNextLevel) {
    {
        Game seed(1);
        seed.Frames(1);
        Stow::Save("CurrentLevel", std::int32_t{8});
        seed.Frames(6);
    }
    Stow::Reset();
    // The switch is set through the configure hook because it runs inside the constructor, before
    // the controllers wake; setting it on the finished Game could miss the check made at start-up.
    Game game(1, 0, false, [](LevelController& c) { c.enableBonusLevel = true; });
    game.Frames(1);
    EXPECT_TRUE(game.controller->IsBonusLevel());

    game.controller->CompleteLevel();
    const std::uint64_t reward = game.wallet->LevelReward();
    // A draw of 30 to 49 doubled gives an even number from 60 to 98. The ad multiplier is not
    // doubled; on a bonus level its range is narrower, 2 to 5 instead of 2 to 9.
    EXPECT_EQ(reward % 2, 0u);
    EXPECT_GE(reward, 60u);
    EXPECT_LE(reward, 98u);
    EXPECT_GE(game.wallet->AdRewardMultiplier(), 2u);
    EXPECT_LE(game.wallet->AdRewardMultiplier(), 5u);

    game.controller->ResetLevel();
    EXPECT_EQ(game.controller->CurrentLevel(), 9);
    EXPECT_FALSE(game.controller->IsBonusLevel());
    // Three rounds complete levels 9, 10 and 11, which brings the game to 12, the next bonus level
    // after 8.
    for (int level = 9; level < 12; ++level) {
        game.controller->CompleteLevel();
        game.controller->ResetLevel();
    }
    EXPECT_EQ(game.controller->CurrentLevel(), 12);
    EXPECT_TRUE(game.controller->IsBonusLevel());
}

// The developer's way to the main menu: the level being played (here a bonus
// level just completed, its window still to come) is built again from its
// start at the same number, and the menu opens over it.
TEST_F(LevelSessionTest, ARestartRebuildsTheLevelAtItsNumberUnderTheMainMenu) {
    {
        Game seed(2);
        seed.Frames(1);
        Stow::Save("CurrentLevel", std::int32_t{8});
        seed.Frames(6);
    }
    Stow::Reset();
    Game game(2, 0, false, [](LevelController& c) { c.enableBonusLevel = true; });
    game.Frames(1);
    ASSERT_TRUE(game.controller->IsBonusLevel());
    Level* before = game.Live();
    const std::string template_ = game.LiveName();
    game.controller->CompleteLevel();

    game.controller->RestartLevel();
    // Frames run on after the restart so that a completed window still pending could show up in
    // the count below.
    game.Seconds(3);

    EXPECT_EQ(calls.mainMenuOpened, 1);
    EXPECT_EQ(calls.completedOpened, 0) << "the pending completed window was cancelled";
    EXPECT_EQ(game.controller->CurrentLevel(), 8);
    EXPECT_EQ(game.LiveName(), template_);
    EXPECT_NE(game.Live(), before) << "built again, not kept";
    // The number is still 8, which was a bonus level at start-up, but a restart builds it as an
    // ordinary one.
    EXPECT_FALSE(game.controller->IsBonusLevel());
    EXPECT_FALSE(game.controller->IsLevelCompleted());
    EXPECT_TRUE(game.controller->IsOnLevel());
}

TEST_F(LevelSessionTest, ChestAndBonusTestsFollowTheirDivisors) {
    struct Case {
        int level;
        int divisor;
        int backwardOffset;
        bool alreadyBonus;
        bool bonus;
        bool chest;
    };
    // The chest test uses the divisor itself; the bonus test the divisor
    // minus the backward offset.
    const Case cases[] = {
        {10, 5, 0, false, true, true},   {11, 5, 0, false, false, false},
        {8, 4, 0, true, false, true},    {7, 4, 1, false, false, false},
        {9, 4, 1, false, true, false},   {3, 0, 0, false, false, false},
        {4, 1, 1, false, false, true},   {5, -1, 0, false, true, true},
        {-2147483647 - 1, -1, 0, false, true, true},
    };
    Game game(1);
    game.Frames(1);
    LevelController& c = *game.controller;
    int chests = 0;
    c.OnChestWindow().Subscribe([&] { ++chests; });
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << " divisor " << k.divisor);
        c.SetCurrentLevel(k.level);
        // Set anew for each row, since an earlier row may have left the controller on a bonus
        // level.
        c.SetIsBonusLevel(k.alreadyBonus);
        c.enableBonusLevel = c.enableChest = true;
        c.bonusLevelEachNthLevel = c.showChestEachNthLevel = k.divisor;
        EXPECT_EQ(c.InvokeBonusLevel(k.backwardOffset), k.bonus);
        chests = 0;
        EXPECT_EQ(c.InvokeChestSpawn(), k.chest);
        EXPECT_EQ(chests, k.chest ? 1 : 0);
        // With the switches off the same level and divisor must give false and raise no chest
        // event, even in rows that matched above.
        c.enableBonusLevel = c.enableChest = false;
        EXPECT_FALSE(c.InvokeBonusLevel(k.backwardOffset));
        chests = 0;
        EXPECT_FALSE(c.InvokeChestSpawn());
        EXPECT_EQ(chests, 0);
    }
}

TEST_F(LevelSessionTest, AChestLevelWithoutAListenerLetsTheWindowClose) {
    Game game(1);
    game.Frames(1);
    game.controller->enableChest = true;
    game.controller->SetCurrentLevel(10);
    // Level 10 qualifies for a chest, but nobody has subscribed yet. The result tells whether
    // someone was there to show the chest, so the same call returns true once a listener exists.
    EXPECT_FALSE(game.controller->InvokeChestSpawn());
    int chests = 0;
    game.controller->OnChestWindow().Subscribe([&] { ++chests; });
    EXPECT_TRUE(game.controller->InvokeChestSpawn());
    EXPECT_EQ(chests, 1);
}

TEST_F(LevelSessionTest, AMeltPaysTheItemsIncomeAndShowsItBesideTheBlock) {
    Game game(1);
    game.Frames(1);
    int changes = 0;
    game.wallet->OnGoldChanged().Subscribe([&] { ++changes; });

    game.controller->PayMelt({1, 2, 3}, 10);

    // Income of level 10 at the first income step: (10 x 0.1 + 1) x 10.
    EXPECT_EQ(game.wallet->GoldAmount(), 20u);
    // One payment raises the change event once, so listeners do not see intermediate amounts.
    EXPECT_EQ(changes, 1);
    const auto texts = game.ScoreTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "$20");
    // The text keeps the block's x and y and is shifted by -1.5 along z, from 3 to 1.5.
    EXPECT_EQ(texts[0].second, engine::Vec3(1, 2, 1.5f));
}

TEST_F(LevelSessionTest, AnUnreadableSavedValueIsLoggedAndTheDefaultsApply) {
    {
        Game seed(2);
        seed.Frames(1);
        // Each value is stored under a type its reader does not expect: text and a bool where
        // 32-bit integers are loaded, a float where the gems are a 64-bit integer.
        Stow::Save("CurrentLevel", std::string("seven"));
        Stow::Save("currentLevelsIndex", true);
        Stow::Save("GemsAmount", 3.5f);
        seed.Frames(6);
    }
    Stow::Reset();
    Game game(2);
    game.Frames(1);
    // An unreadable value does not stop the start-up: the game begins as on a first run, at level
    // 1 with template 0 and no gems, and the log names the key.
    EXPECT_EQ(game.controller->CurrentLevel(), 1);
    EXPECT_EQ(game.LiveName(), "Start 0");
    EXPECT_EQ(game.wallet->GemsAmount(), 0u);
    EXPECT_TRUE(log.Contains("\"CurrentLevel\" is unreadable"));
    EXPECT_TRUE(log.Contains("\"GemsAmount\" is unreadable"));
}

}  // namespace
}  // namespace flowtest
