// The main menu as a developer reaches it: the developer menu's "Restart
// level", recorded as an action, builds the level again under the menu, and
// the menu's play button brings the HUD back. Real frames, rendered offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ShotUtil.h"
#include "engine/render/RenderBackend.h"

namespace {

namespace fs = std::filesystem;
using e2e::Box;
using e2e::RunGame;
using e2e::ScreenBoxOf;

class MainMenuTest : public ::testing::Test {
protected:
    MainMenuTest() : dir_(fs::path(::testing::TempDir()) / ("forgefall-menu-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~MainMenuTest() override { fs::remove_all(dir_); }

    // Replays `lines` (after the header) and returns the frame shot at `frame`.
    engine::PixelImage Shot(const std::string& name, const std::string& lines, int frame) {
        const fs::path replay = dir_ / (name + ".txt");
        std::ofstream(replay) << "forgefall-input 1\nseed 0\ndelta 0.0166666675\n"
                              << lines << frame + 1 << " end\n";
        const fs::path save = dir_ / ("save-" + name);
        fs::create_directories(save);
        const fs::path png = dir_ / (name + ".png");
        EXPECT_EQ(RunGame("--headless --replay '" + replay.string() + "' --save-dir '" + save.string() +
                          "' --screenshot '" + png.string() + "' --at-frame " + std::to_string(frame) +
                          " --data-dir '" + (e2e::kSource / "data").string() + "'"),
                  0)
            << name;
        engine::PixelImage image;
        EXPECT_TRUE(engine::ReadImage(png.string(), image)) << name;
        return image;
    }

    fs::path dir_;
};

float Brightness(const engine::Color& c) { return c.r + c.g + c.b; }
bool Grey(const engine::Color& c) {
    return std::abs(c.r - c.g) < 0.06f && std::abs(c.g - c.b) < 0.08f && Brightness(c) < 2.4f;
}

TEST_F(MainMenuTest, RestartShowsItOverTheLevelAndTapToPlayBringsTheHud) {
    const Box backdrop = ScreenBoxOf("Interface/Content/MainMenu/Backdrop");
    const Box play = ScreenBoxOf("Interface/Content/MainMenu/Tap To Play/Label");
    const Box upgrade = ScreenBoxOf("Interface/Content/HUD/Health Upgrade");
    const std::string restart = "40 do restart\n";
    // Screen points have the origin bottom-left; the boxes count rows from the top.
    const std::string tap = "110 button 0 down " + std::to_string(play.midX()) + " " +
                            std::to_string(960 - play.midY()) + "\n114 button 0 up\n";

    const engine::PixelImage before = Shot("before", "", 100);
    const engine::PixelImage menu = Shot("menu", restart, 100);
    const engine::PixelImage played = Shot("played", restart + tap, 160);
    ASSERT_GT(menu.width, 0);
    ASSERT_GT(played.width, 0);

    // The HUD's upgrade buttons are shown in play, not under the menu.
    const int ux = int(upgrade.left + 14), uy = int(upgrade.midY());
    EXPECT_TRUE(Grey(before.At(ux, uy))) << "the HUD before the restart";
    EXPECT_FALSE(Grey(menu.At(ux, uy))) << "the menu closed the HUD";
    EXPECT_TRUE(Grey(played.At(ux, uy))) << "tap to play opened the HUD";

    // The menu's backdrop darkens the level behind it, and leaves with the menu.
    const int bx = int(backdrop.left + 20), by = int(backdrop.midY());
    EXPECT_LT(Brightness(menu.At(bx, by)), Brightness(before.At(bx, by)) - 0.3f) << "the backdrop is shown";
    EXPECT_NEAR(Brightness(played.At(bx, by)), Brightness(before.At(bx, by)), 0.15f) << "the backdrop left";
}

}  // namespace
