// A stray desktop key costs a player nothing: the real program, headless,
// replays key presses over a save file. Delete clears the saves only in a
// development run and only when a second press confirms it; Escape never
// ends the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shell.h"
#include "engine/input/Input.h"

namespace {

namespace fs = std::filesystem;

using e2e::Quote;
using e2e::ReadFile;

// Length of each recording in frames. It has to lie beyond the last key event, frame 241, and the
// Escape test expects the program to report this number.
constexpr int kFrames = 400;

struct Press {
    int frame;
    engine::KeyCode key;
};

// The exit stays -1 when the program did not end in a normal exit, so it cannot pass for 0.
struct Outcome {
    int exit = -1;
    std::string err;
};

class DesktopKeysRun : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side apart, and the first remove_all
    // clears what an earlier process with the same id may have left.
    DesktopKeysRun() : dir(fs::path(::testing::TempDir()) / ("forgefall-keys-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir / "save");
    }
    ~DesktopKeysRun() override { fs::remove_all(dir); }

    fs::path Save() const { return dir / "save" / "main.stw"; }

    // A player's progress, written as the game writes it.
    void WriteSave() {
        const std::string command = Quote(FORGEFALL_STOW_PROGRAM) + " write " + Quote(Save().string()) +
                                    " CurrentLevel=int:4 currentLevelsIndex=int:3 GoldAmount=ulong:0"
                                    " GemsAmount=ulong:250 currentThemeIndex=int:3 isVibroEnabled=bool:True"
                                    " StowCommitTimestamp=float:12.5";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Replays the key presses (down one frame, up the next) over the save.
    Outcome Play(const std::vector<Press>& presses, bool dev) {
        // The header fixes the frame time at 1/60 s, so key times in seconds follow from frame
        // numbers: 60 to 120 is 1 s, 60 to 240 is 3 s.
        std::ofstream rec(dir / "keys.txt");
        rec << "forgefall-input 1\nseed 0\ndelta 0.0166666675\nscreen 540 960\n";
        for (const Press& p : presses) {
            rec << p.frame << " key " << static_cast<int>(p.key) << " down\n";
            // The key goes up one frame after it goes down, so presses must be in rising order and
            // at least two frames apart, as 60 and 62 are.
            rec << p.frame + 1 << " key " << static_cast<int>(p.key) << " up\n";
        }
        rec << kFrames << " end\n";
        // Closing writes out the buffered text before the program opens the file.
        rec.close();
        const std::string command = Quote(FORGEFALL_PROGRAM) + " --headless" + (dev ? " --dev" : "") +
                                    " --replay " + Quote((dir / "keys.txt").string()) + " --save-dir " +
                                    Quote((dir / "save").string()) + " --data-dir " +
                                    Quote((fs::path(FORGEFALL_SOURCE_DIR) / "data").string()) + " >" +
                                    Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string());
        const int status = std::system(command.c_str());
        Outcome run;
        run.err = ReadFile(dir / "err");
        if (WIFEXITED(status)) run.exit = WEXITSTATUS(status);
        return run;
    }

    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // The search moves on by one character, so overlapping hits would count too. An empty
        // search text must not be passed.
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    fs::path dir;
};

constexpr engine::KeyCode kDelete = engine::KeyCode::Delete;
constexpr engine::KeyCode kEscape = engine::KeyCode::Escape;

// The confirming press has to come within 2 s. After 3 s it counts as a first press again, so that
// case asks twice and clears nothing; after 1 s it clears, having asked once.
TEST_F(DesktopKeysRun, DeleteKeepsTheSaveByteForByteUnlessADevelopmentRunConfirmsIt) {
    struct Case {
        const char* name;
        bool dev;
        std::vector<Press> presses;
        bool cleared;
        std::size_t asks;  // "press it again" lines
    };
    const std::vector<Case> cases = {
        {"a normal run, one press", false, {{60, kDelete}}, false, 0},
        {"a normal run, two quick presses", false, {{60, kDelete}, {90, kDelete}}, false, 0},
        {"--dev, one press", true, {{60, kDelete}}, false, 1},
        {"--dev, a second press 3 s later", true, {{60, kDelete}, {240, kDelete}}, false, 2},
        {"--dev, a second press 1 s later", true, {{60, kDelete}, {120, kDelete}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew per case, so that a case does not depend on what the one before left on
        // disk.
        WriteSave();
        const std::string before = ReadFile(Save());
        // Two empty texts would compare as equal later and prove nothing.
        ASSERT_FALSE(before.empty());
        const Outcome run = Play(c.presses, c.dev);
        ASSERT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(Count(run.err, "press it again within 2 s to clear the saves"), c.asks) << run.err;
        EXPECT_EQ(Count(run.err, "Stow Saves Deleted!"), c.cleared ? 1u : 0u) << run.err;
        // A failed deletion prints its own line, which must be absent even where no deletion is
        // expected.
        EXPECT_EQ(run.err.find("Stow Error while deleting saves!"), std::string::npos) << run.err;
        if (c.cleared) {
            EXPECT_FALSE(fs::exists(Save()));
        } else {
            ASSERT_TRUE(fs::exists(Save()));
            EXPECT_EQ(ReadFile(Save()), before) << "the save must stay byte for byte";
        }
    }
}

TEST_F(DesktopKeysRun, EscapeNeverEndsTheRun) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "--dev" : "a normal run");
        const Outcome run = Play({{30, kEscape}, {60, kEscape}, {62, kEscape}}, dev);
        ASSERT_EQ(run.exit, 0) << run.err;
        // An early quit could also exit with 0, so the frame count is what shows that the run went
        // to its end.
        EXPECT_NE(run.err.find("ran " + std::to_string(kFrames) + " frames"), std::string::npos) << run.err;
    }
}

}  // namespace
