// The lost level as a player reaches it on the shipped data: the committed
// game-over replay (the careless bot's drags) wins levels 1 to 6, then in
// level 7, the first whose obstacles start with dynamite, takes every item
// left on the grid into a drag that ends on a dynamite, which is the one way
// the game declares a loss.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shell.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = FORGEFALL_SOURCE_DIR;

using e2e::Quote;
using e2e::ReadFile;

std::vector<std::string> LevelLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("level=")) lines.push_back(line);
    return lines;
}

TEST(GameOverReplay, WinsSixLevelsAndLosesLevelSevenOnTheShippedData) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("forgefall-gameover-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "save");
    const std::string command = Quote(FORGEFALL_PROGRAM) + " --headless --replay " +
                                Quote((kSource / "docs/screenshots/replays/gameover.txt").string()) +
                                " --save-dir " + Quote((dir / "save").string()) + " --data-dir " +
                                Quote((kSource / "data").string()) + " >" + Quote((dir / "out").string()) +
                                " 2>" + Quote((dir / "err").string());
    const int status = std::system(command.c_str());
    const std::string err = ReadFile(dir / "err");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    ASSERT_EQ(WEXITSTATUS(status), 0) << err;
    // A refused action would mean the replay no longer plays the game it recorded.
    EXPECT_EQ(err.find("refused"), std::string::npos) << err;

    const std::vector<std::string> levels = LevelLines(ReadFile(dir / "out"));
    ASSERT_EQ(levels.size(), 7u);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_NE(levels[i].find("level=" + std::to_string(i + 1) + " "), std::string::npos) << levels[i];
        EXPECT_NE(levels[i].find(i < 6 ? "result=won" : "result=lost"), std::string::npos) << levels[i];
    }
    fs::remove_all(dir);
}

}  // namespace
