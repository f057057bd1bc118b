/*
 * Runs the save system inside a small engine scene and checks what the loader receives and what
 * reaches main.stw. A Game builds the scene and Frames steps it; the loader fills its fields when
 * the default save is pulled, while values passed to Stow::Save reach the disk some frames later.
 * A restart is played by ending one Game and building another over the same TempSaveDir. The hooks
 * deleteKeyPressed and safeFileFault outlive a test body, so the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "save/SafeFile.h"
#include "save/SaveTestUtil.h"
#include "save/StowInitializer.h"
#include "save/StowPuller.h"
#include "save/nrbf/Codec.h"

namespace Brindlex::StowVault {
namespace {

// Stands for the game's controllers: subscribes on creation, loads on pull.
class Loader : public engine::Component {
    ENGINE_COMPONENT(Loader)
public:
    int level = 0;
    // Starts at a value no test here expects, so a gold of 0 after the first frame proves that the
    // pull ran and Load gave its default.
    std::uint64_t gold = 99;
    bool vibro = false;
    int pulls = 0;

protected:
    void Awake() override { Stow::OnDefaultSavePulled.Subscribe(this, &Loader::OnPulled); }

private:
    void OnPulled() {
        ++pulls;
        level = Stow::Load<std::int32_t>("CurrentLevel", 1);
        gold = Stow::Load<std::uint64_t>("GoldAmount", 0);
        vibro = Stow::Load<bool>("isVibroEnabled", true);
    }
};

// Saves made between frames count as requests of the next frame, so their
// commit comes one frame after that.
constexpr int kFramesToCommit = 2;

// The game's scene in small: the bootstrap components and one loader.
struct Game {
    // The loader is added before the puller, so its subscription is in place by the time the
    // puller is created.
    Game() {
        auto& go = scene.CreateGameObject("Stow");
        go.AddComponent<StowInitializer>();
        loader = &scene.CreateGameObject("Loader").AddComponent<Loader>();
        go.AddComponent<StowPuller>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Step(1.0f / 60);
    }
    engine::Scene scene;
    Loader* loader = nullptr;
};

class BootstrapTest : public testing::CleanStow {
protected:
    // Test bodies install lambdas that hold references to their own locals, so both hooks must be
    // replaced before another test runs.
    ~BootstrapTest() override {
        StowInitializer::deleteKeyPressed = [] { return false; };
        safeFileFault = nullptr;
    }
    testing::TempSaveDir dir;
    engine::LogCapture log;
};

TEST_F(BootstrapTest, AFreshInstallStartsFromDefaultsAndTheFirstSaveAfterFrameFourCreatesTheFile) {
    Game game;
    EXPECT_FALSE(Stow::Logging());
    game.Frames(1);
    EXPECT_EQ(game.loader->pulls, 1);
    EXPECT_EQ(game.loader->level, 1);
    EXPECT_EQ(game.loader->gold, 0u);
    EXPECT_TRUE(game.loader->vibro);
    Stow::Save("CurrentLevel", 2);  // requested in frame 1
    // Counting from zero, frame 0 has already run, so these are frames 1 to 3 and the file must
    // still be absent after them.
    game.Frames(3);
    EXPECT_FALSE(FileExists(dir / "main.stw"));
    game.Frames(2);  // frames 4 and 5
    EXPECT_TRUE(FileExists(dir / "main.stw"));
}

TEST_F(BootstrapTest, ARestartRestoresEveryKeyWithItsKind) {
    {
        Game game;
        game.Frames(6);
        Stow::Save("CurrentLevel", 7);
        Stow::Save("GoldAmount", std::uint64_t{12345678901ull});
        Stow::Save("isVibroEnabled", false);
    }  // the pending commit is written as the scene ends
    Game again;
    again.Frames(1);
    EXPECT_EQ(again.loader->level, 7);
    EXPECT_EQ(again.loader->gold, 12345678901ull);
    EXPECT_FALSE(again.loader->vibro);
    // Comparing the number alone could also pass for another integer kind; this shows that the
    // unsigned 64-bit kind survived the file.
    EXPECT_EQ(Stow::DefaultStowFile().Load<Value>("GoldAmount").kind(), ValueKind::UInt64);
    EXPECT_GT(Stow::Load<float>("StowCommitTimestamp"), 0.0f);
}

TEST_F(BootstrapTest, OneCommitBurstWritesTheFileOnce) {
    int writes = 0;
    // Adds one for each rename step, which puts a new file in place, and returns false so that no
    // step is made to fail.
    safeFileFault = [&](std::string_view step) {
        writes += step == "rename";
        return false;
    };
    Game game;
    game.Frames(6);
    for (const char* k : {"CurrentLevel", "currentLevelsIndex", "currentThemeIndex"}) Stow::Save(k, 3);
    Stow::Save("GoldAmount", std::uint64_t{0});
    Stow::Save("GemsAmount", std::uint64_t{10});
    game.Frames(4);
    EXPECT_EQ(writes, 1);
}

TEST_F(BootstrapTest, TheDeleteKeyClearsTheFileAndTheNextSaveWritesItAgain) {
    bool pressed = false;
    StowInitializer::deleteKeyPressed = [&] { return pressed; };
    Game game;
    game.Frames(6);
    Stow::Save("CurrentLevel", 5);
    game.Frames(kFramesToCommit);
    ASSERT_TRUE(FileExists(dir / "main.stw"));

    pressed = true;
    game.Frames(1);
    EXPECT_FALSE(FileExists(dir / "main.stw"));
    EXPECT_EQ(log.Count("Stow Saves Deleted!"), 1u);
    // The key is still held, so a second deletion runs, finds no file and logs the error instead.
    game.Frames(1);
    pressed = false;
    EXPECT_EQ(log.Count("Stow Error while deleting saves!"), 1u);

    Stow::Save("GoldAmount", std::uint64_t{3});
    game.Frames(kFramesToCommit);
    SaveDictionary onDisk = nrbf::Decode(ReadWholeFile(dir / "main.stw"));
    // Level 5 was saved before the deletion, so it comes from the values still held in memory:
    // deleting removes the file, not the loaded data.
    EXPECT_EQ(onDisk.Find("CurrentLevel")->AsInt32(), 5);
    EXPECT_EQ(onDisk.Find("GoldAmount")->AsUInt64(), 3u);
}

TEST_F(BootstrapTest, ClearAllSavesWithoutAHandlerUsesATemporaryOne) {
    Game game;
    game.Frames(6);
    Stow::Save("CurrentLevel", 5);
    game.Frames(kFramesToCommit);
    StowInitializer& init = *StowInitializer::Instance();
    init.localHandler = nullptr;
    init.ClearAllSaves();
    EXPECT_EQ(init.localHandler, nullptr);
    EXPECT_FALSE(FileExists(dir / "main.stw"));
    EXPECT_TRUE(log.Contains("Stow Saves Deleted!"));
    EXPECT_EQ(log.Lines().back().level, engine::LogLevel::Error);
}

TEST_F(BootstrapTest, ACorruptSaveFallsBackToTheBackupAtStart) {
    {
        Game game;
        game.Frames(6);
        Stow::Save("CurrentLevel", 3);
        game.Frames(kFramesToCommit);
        // This second commit turns the file with level 3 into the backup, which is why the restart
        // below reads 3 and not 4.
        Stow::Save("CurrentLevel", 4);
        game.Frames(kFramesToCommit);
    }
    { std::ofstream(dir / "main.stw", std::ios::binary | std::ios::trunc) << "torn"; }
    Game again;
    again.Frames(1);
    EXPECT_EQ(again.loader->level, 3);
    EXPECT_TRUE(log.Contains("Stow - main.stw is unreadable"));
    EXPECT_TRUE(Stow::DefaultStowFile().PullResults().IsComplete);
}

}  // namespace
}  // namespace Brindlex::StowVault
