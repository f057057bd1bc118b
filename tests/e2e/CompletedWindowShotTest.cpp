// The completed window as a player sees it: a real frame rendered offscreen
// after a won level, checked where the layout puts the window's panel and its
// claim button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ShotUtil.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderBackend.h"

namespace {

namespace fs = std::filesystem;
using e2e::Box;
using e2e::kSource;
using e2e::RunGame;
using e2e::ScreenBoxOf;

TEST(CompletedWindow, ItsPanelAndClaimButtonAreWhereTheLayoutSays) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("forgefall-shot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "save1");
    fs::create_directories(dir / "save2");
    const std::string data = " --data-dir '" + (kSource / "data").string() + "'";

    // A won level recorded, then replayed without its claim: the window stays.
    ASSERT_EQ(RunGame("--headless --autoplay --levels 1 --seed 1 --save-dir '" + (dir / "save1").string() + "' --record '" +
                  (dir / "won.txt").string() + "'" + data),
              0);
    std::ifstream in(dir / "won.txt");
    std::ostringstream kept;
    long last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" do claim") != std::string::npos) continue;
        if (line.ends_with(" end")) {
            last = std::stol(line);
            continue;
        }
        kept << line << '\n';
    }
    ASSERT_GT(last, 0);
    const long shotFrame = last + 60;  // a second after the claim would have come
    kept << shotFrame + 1 << " end\n";
    std::ofstream(dir / "unclaimed.txt") << kept.str();
    const std::string shot = (dir / "shot.png").string();
    ASSERT_EQ(RunGame("--headless --replay '" + (dir / "unclaimed.txt").string() + "' --save-dir '" +
                  (dir / "save2").string() + "' --screenshot '" + shot + "' --at-frame " + std::to_string(shotFrame) +
                  data),
              0);

    engine::PixelImage image;
    ASSERT_TRUE(engine::ReadImage(shot, image));
    ASSERT_EQ(image.width, engine::Screen::width());
    const Box panel = ScreenBoxOf("Interface/Content/Completed/Panel");
    const Box claim = ScreenBoxOf("Interface/Content/Completed/Panel/Claim");
    ASSERT_LT(panel.left, claim.left);
    ASSERT_GT(panel.right, claim.right);

    // The panel is white just inside its left and right edges, at its middle.
    const int midY = int((panel.top + panel.bottom) / 2);
    for (int x : {int(panel.left + 12), int(panel.right - 12)}) {
        engine::Color c = image.At(x, midY);
        EXPECT_GT(c.r, 0.9f) << "panel at " << x << "," << midY;
        EXPECT_GT(c.g, 0.9f);
        EXPECT_GT(c.b, 0.9f);
    }
    // The claim button is green near its left end, at its middle, and the
    // frame outside the panel is not white (the dimmer is over the level).
    engine::Color button = image.At(int(claim.left + (claim.right - claim.left) * 0.12f), int((claim.top + claim.bottom) / 2));
    EXPECT_GT(button.g, button.r + 0.15f) << "claim button";
    EXPECT_GT(button.g, button.b + 0.15f);
    engine::Color outside = image.At(int(panel.left / 2), midY);
    EXPECT_LT(outside.r + outside.g + outside.b, 2.4f) << "outside the panel";
    fs::remove_all(dir);
}

}  // namespace
