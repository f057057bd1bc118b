// A quick stroke on the shipped data: the committed replay presses on the
// left column's top level-1 item and is on its fourth one frame later; the
// merge takes all four, as a slow stroke over the same way would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "grid/IMergeable.h"
#include "grid/PlayerController.h"

namespace {

namespace fs = std::filesystem;

TEST(QuickStrokeReplay, AFourCellStrokeWithinTwoFramesFusesALevelFourItem) {
    const fs::path source = FORGEFALL_SOURCE_DIR;
    const fs::path save = fs::path(::testing::TempDir()) / ("forgefall-quick-" + std::to_string(::getpid()));
    fs::remove_all(save);
    fs::create_directories(save);
    const std::string replay = (source / "tests/e2e/fixtures/replays/quick-stroke.txt").string();
    const std::string data = (source / "data").string();
    const std::string saveDir = save.string();
    const forgefall::ParseResult parsed = forgefall::ParseCommandLine(
        {"--headless", "--replay", replay, "--save-dir", saveDir, "--data-dir", data});
    ASSERT_FALSE(parsed.error);

    // The scene clears class-wide events when the run ends.
    std::vector<int> fused;
    PlayerController::MergeQueue::OnMerged.Subscribe([&](IMergeable& item) { fused.push_back(item.Level()); });
    forgefall::RunExtras extras;
    extras.print = [](const std::string&) {};
    ASSERT_EQ(forgefall::Run(parsed.options, extras), 0);
    EXPECT_EQ(fused, std::vector<int>{4});
    fs::remove_all(save);
}

}  // namespace
