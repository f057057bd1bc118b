// The settings window as a player meets it: the real program, offscreen, on
// the shipped data. Each toggle's switch shows the saved state when the
// window opens (both values of both toggles, and no value at all), flips
// with every press, and what it shows is what the save holds, also after a
// restart.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Shell.h"
#include "ShotUtil.h"
#include "engine/render/RenderBackend.h"

namespace {

namespace fs = std::filesystem;
using e2e::Box;
using e2e::Quote;
using e2e::ScreenBoxOf;

constexpr int kScreenHeight = 960;

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : dir_(fs::path(::testing::TempDir()) / ("forgefall-settings-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        sound_ = ScreenBoxOf("Interface/Content/Settings/Panel/Sounds/Switch");
        vibro_ = ScreenBoxOf("Interface/Content/Settings/Panel/Vibro/Switch");
        const Box gear = ScreenBoxOf("Interface/Content/HUD/Settings");
        open_ = Tap(40, gear);
    }
    ~SettingsTest() override { fs::remove_all(dir_); }

    // A press and release on the middle of `box`, in the replay's screen
    // points (origin bottom-left).
    static std::string Tap(int frame, const Box& box) {
        std::ostringstream s;
        const int x = int(std::lround(box.midX())), y = kScreenHeight - int(std::lround(box.midY()));
        s << frame << " move " << x << " " << y << "\n"
          << frame << " button 0 down " << x << " " << y << "\n"
          << frame + 2 << " button 0 up " << x << " " << y << "\n";
        return s.str();
    }

    // Runs `lines` on the save in `save` and returns the frame shot at `frame`.
    engine::PixelImage Run(const fs::path& save, const std::string& lines, int frame) {
        static int runs = 0;
        const std::string name = "run" + std::to_string(++runs);
        const fs::path replay = dir_ / (name + ".txt");
        std::ofstream(replay) << "forgefall-input 1\nseed 0\ndelta 0.0166666675\n" << lines << frame + 1 << " end\n";
        const fs::path png = dir_ / (name + ".png");
        EXPECT_EQ(e2e::RunGame("--headless --replay " + Quote(replay.string()) + " --save-dir " +
                               Quote(save.string()) + " --screenshot " + Quote(png.string()) + " --at-frame " +
                               std::to_string(frame) + " --data-dir " + Quote((e2e::kSource / "data").string())),
                  0);
        engine::PixelImage image;
        EXPECT_TRUE(engine::ReadImage(png.string(), image)) << png;
        return image;
    }

    // What a switch shows: true for the green "on" track, false for the grey
    // "off" one, nothing for anything else. Read above the label, between
    // the knob's two places.
    static std::optional<bool> Shown(const engine::PixelImage& image, const Box& box) {
        const engine::Color c = image.At(int(box.midX()), int(box.top + (box.bottom - box.top) * 0.15f));
        if (c.g > c.r + 0.3f && c.g > c.b + 0.3f) return true;
        if (std::abs(c.r - c.g) < 0.08f && std::abs(c.g - c.b) < 0.12f && c.r > 0.3f && c.r < 0.6f) return false;
        return std::nullopt;
    }

    fs::path Save(const std::string& name, const std::string& values) {
        const fs::path save = dir_ / name;
        fs::create_directories(save);
        if (!values.empty()) {
            const std::string command = Quote(FORGEFALL_STOW_PROGRAM) + " write " + Quote((save / "main.stw").string()) +
                                        " " + values + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        return save;
    }

    static std::string Dump(const fs::path& save) {
        const fs::path out = save / "dump.txt";
        const std::string command = Quote(FORGEFALL_STOW_PROGRAM) + " dump " + Quote((save / "main.stw").string()) +
                                    " >" + Quote(out.string()) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return e2e::ReadFile(out);
    }

    fs::path dir_;
    Box sound_{}, vibro_{};
    std::string open_;
};

TEST_F(SettingsTest, TheSwitchesShowTheSavedStateWhenTheWindowOpens) {
    struct Case {
        const char* save;  // forgefall-stow values; empty: no save file
        bool sound, vibro;
    };
    const Case cases[] = {
        {"", true, true},
        {"isSoundEnabled=bool:False isVibroEnabled=bool:True", false, true},
        {"isSoundEnabled=bool:True isVibroEnabled=bool:False", true, false},
        {"isSoundEnabled=bool:False isVibroEnabled=bool:False", false, false},
        // A save from before the sound switch: every other key, sound on.
        {"CurrentLevel=int:1 currentLevelsIndex=int:0 GoldAmount=ulong:0 GemsAmount=ulong:0 "
         "currentThemeIndex=int:0 isVibroEnabled=bool:False StowCommitTimestamp=float:1",
         true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.save ? c.save : "no save");
        const engine::PixelImage shot = Run(Save("start" + std::to_string(++n), c.save), open_, 95);
        EXPECT_EQ(Shown(shot, sound_), std::optional<bool>(c.sound));
        EXPECT_EQ(Shown(shot, vibro_), std::optional<bool>(c.vibro));
    }
}

TEST_F(SettingsTest, EveryPressFlipsWhatIsShownAndSavedAndARestartShowsItAgain) {
    const fs::path save = Save("toggles", "");
    // Sound off and vibration off in one run; sound back on after a restart.
    const std::string presses = open_ + Tap(100, sound_) + Tap(120, vibro_);
    engine::PixelImage shot = Run(save, presses, 150);
    EXPECT_EQ(Shown(shot, sound_), std::optional<bool>(false));
    EXPECT_EQ(Shown(shot, vibro_), std::optional<bool>(false));
    std::string dump = Dump(save);
    EXPECT_NE(dump.find("isSoundEnabled\tBoolean\tFalse"), std::string::npos) << dump;
    EXPECT_NE(dump.find("isVibroEnabled\tBoolean\tFalse"), std::string::npos) << dump;

    shot = Run(save, open_, 95);
    EXPECT_EQ(Shown(shot, sound_), std::optional<bool>(false)) << "after a restart";
    EXPECT_EQ(Shown(shot, vibro_), std::optional<bool>(false)) << "after a restart";

    shot = Run(save, open_ + Tap(100, sound_), 130);
    EXPECT_EQ(Shown(shot, sound_), std::optional<bool>(true));
    EXPECT_EQ(Shown(shot, vibro_), std::optional<bool>(false));
    dump = Dump(save);
    EXPECT_NE(dump.find("isSoundEnabled\tBoolean\tTrue"), std::string::npos) << dump;
}

}  // namespace
