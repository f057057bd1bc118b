/*
 * Exercises frame pacing, haptics, the log console, save folder resolution and the headless run
 * loop without a window or a device. The first three are driven directly with made-up inputs,
 * while the folder and App tests share a fixture that gives them a scratch directory. The App
 * tests follow one order: fill a config, open the App, build a scene, run frames, then read the
 * counters. Log output and the development views are process-wide switches, so the tests that
 * change them set them back.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/LogConsole.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"
#include "engine/render/MeshRenderer.h"

namespace engine::platform {
namespace {

TEST(FramePacer, HoldsFramesToTheTargetRateWithoutCatchingUp) {
    struct Case {
        double workDone;  // when the frame's work finished
        double expectedWait;
    };
    FramePacer pacer;
    pacer.SetTargetFrameRate(50);  // 20 ms frames
    // Deadlines fall every 20 ms from the first frame's end.
    std::vector<Case> cases = {
        {0.005, 0.020},   // deadline 0.025
        {0.030, 0.015},   // deadline 0.045
        {0.055, 0.010},   // deadline 0.065
        {0.100, 0.0},     // overran: no wait, and no rushed frames after it
        {0.105, 0.015},   // a fresh schedule from 0.100
    };
    // The pacer carries its deadline from call to call, so the cases must run in this order. At
    // 0.100 the next deadline, 0.085, has already passed: the wait is 0 and the schedule restarts,
    // which puts the following deadline at 0.120 and the wait from 0.105 at 0.015. Keeping the old
    // schedule would give 0.105 and no wait.
    for (const Case& c : cases) EXPECT_NEAR(pacer.WaitTime(c.workDone), c.expectedWait, 1e-9) << c.workDone;
    pacer.SetTargetFrameRate(0);
    EXPECT_EQ(pacer.WaitTime(0.2), 0) << "uncapped";
}

TEST(Haptics, RecordsEveryEffectEvenWithoutADevice) {
    Haptics h;
    ASSERT_FALSE(h.hasDevice());
    h.Play(HapticPattern::Light);
    h.Play(HapticPattern::Failure);
    // Both arguments are out of range on purpose: the strength is expected back as 1 and the
    // duration as 0.
    h.Vibrate(3.0f, -5);
    ASSERT_EQ(h.played().size(), 3u);
    EXPECT_EQ(h.played()[0].pattern, HapticPattern::Light);
    EXPECT_GT(h.played()[1].strength, h.played()[0].strength);
    EXPECT_EQ(h.played()[2].strength, 1.0f) << "clamped";
    EXPECT_EQ(h.played()[2].milliseconds, 0);
    h.enabled = false;
    h.Play(HapticPattern::Heavy);
    EXPECT_EQ(h.played().size(), 3u) << "switched off plays and records nothing";
}

TEST(LogConsole, KeepsTheLastLinesWritten) {
    LogConsole console(3);
    Log::SetStderr(false);
    for (int i = 0; i < 5; ++i) Log::Info("test", "line {0}", i);
    Log::Warning("test", "careful");
    Log::SetStderr(true);
    ASSERT_EQ(console.lines().size(), 3u);
    EXPECT_EQ(console.lines().front().text, "line 3");
    EXPECT_EQ(console.lines().back().level, LogLevel::Warning);
    console.Toggle();
    EXPECT_TRUE(console.open);
}

class DataFolder : public ::testing::Test {
protected:
    // One folder per test and process: ctest runs the cases side by side.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("forgefall_platform_test_" +
                                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                                  std::to_string(::getpid()));
    // Clears leftovers of an earlier process that had the same id. The folder itself is not
    // created here, so a test that writes into it directly must make it first.
    void SetUp() override { std::filesystem::remove_all(root); }
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(DataFolder, SaveDirIsCreatedAndUsedAsGiven) {
    auto wanted = root / "nested" / "saves";
    // Neither "nested" nor its parent exists yet, and the trailing slash must be gone from the
    // returned path.
    std::string path = ResolvePersistentDataPath(wanted.string() + "/");
    EXPECT_EQ(path, wanted.string());
    EXPECT_TRUE(std::filesystem::is_directory(wanted));
}

TEST_F(DataFolder, ASaveDirThatIsAFileIsRefusedClearly) {
    std::filesystem::create_directories(root);
    auto file = root / "taken";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // path is resolved.
    std::ofstream(file) << "x";
    LogCapture log;
    EXPECT_EQ(ResolvePersistentDataPath(file.string()), "");
    EXPECT_TRUE(log.Contains("--save-dir " + file.string())) << "names the flag and the path";
}

TEST_F(DataFolder, HeadlessAppRunsFramesWithTheNullRenderer) {
    AppConfig config;
    config.mode = Mode::Headless;
    config.saveDir = (root / "saves").string();
    config.dev = true;
    App app(config);
    ASSERT_TRUE(app.Open());
    EXPECT_EQ(Application::persistentDataPath(), config.saveDir);
    EXPECT_EQ(Application::platform(), RuntimePlatform::Headless);
    EXPECT_TRUE(Debug::developmentViews());

    Scene scene;
    scene.CreateGameObject("Camera").AddComponent<Camera>();
    scene.CreateGameObject("Item").AddComponent<MeshRenderer>();
    int guiFrames = 0;
    scene.AddHook(Phase::Gui, [&] {
        if (app.guiActive()) ++guiFrames;
    });
    EXPECT_EQ(app.Run(scene, 5), 5);
    EXPECT_EQ(scene.clock().frameCount, 5);
    EXPECT_NEAR(scene.clock().unscaledTime, 5 / 60.0, 1e-5) << "a fixed simulated delta";
    // Counted although nothing is drawn; gatherHeadless keeps its default here.
    EXPECT_EQ(app.backend().stats().meshes, 1);
    EXPECT_EQ(guiFrames, 5);

    // The budget counts from this call, not from the scene's clock, which already stands at 5/60
    // s: six more frames of 1/60 s make up 0.1 s.
    EXPECT_EQ(app.Run(scene, -1, 0.1), 6) << "seconds of frame time end the run";

    LogCapture log;
    EXPECT_FALSE(app.SaveScreenshot((root / "shot.png").string()));
    EXPECT_TRUE(log.Contains("null renderer has no pixels"));
    Debug::SetDevelopmentViews(false);
}

TEST_F(DataFolder, HeadlessAppRunsTheGuiOnlyWithDevAndDrawsOnlyWhenAsked) {
    struct Case {
        bool dev, gather;
    };
    // Both flags on is left to the test above. The dev case comes last, so the check after the
    // loop sees the context of a GUI that did run being torn down.
    for (Case c : {Case{false, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(::testing::Message() << "dev " << c.dev << ", gather " << c.gather);
        AppConfig config;
        config.mode = Mode::Headless;
        config.saveDir = (root / "saves").string();
        config.dev = c.dev;
        config.gatherHeadless = c.gather;
        App app(config);
        EXPECT_FALSE(app.guiActive()) << "nothing runs before Open";
        ASSERT_TRUE(app.Open());
        EXPECT_EQ(app.window(), nullptr);
        EXPECT_EQ(app.guiActive(), c.dev);
        EXPECT_EQ(ImGui::GetCurrentContext() != nullptr, c.dev);

        Scene scene;
        scene.CreateGameObject("Camera").AddComponent<Camera>();
        scene.CreateGameObject("Item").AddComponent<MeshRenderer>();
        EXPECT_EQ(app.Run(scene, 3), 3);
        EXPECT_EQ(app.backend().stats().meshes, c.gather ? 1 : 0);
        EXPECT_GE(app.firstFrameSeconds(), 0);
    }
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "the GUI goes with its App";
    Debug::SetDevelopmentViews(false);
}

}  // namespace
}  // namespace engine::platform
