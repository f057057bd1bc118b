// The game's sound as SDL hands it to a device: the real program, offscreen,
// on SDL's disk audio driver, which writes every mixed sample to a file. A
// run with sound writes sound; a run whose save has the switch off writes
// only silence, from its first buffer on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Shell.h"

namespace {

namespace fs = std::filesystem;
using e2e::Quote;

const fs::path kSource = FORGEFALL_SOURCE_DIR;

struct Samples {
    std::size_t count = 0;
    int peak = 0;
    double rms = 0;
};

class SoundRunTest : public ::testing::Test {
protected:
    SoundRunTest() : dir_(fs::path(::testing::TempDir()) / ("forgefall-sound-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~SoundRunTest() override { fs::remove_all(dir_); }

    // Plays `frames` frames of the bot on the save `values` (forgefall-stow
    // write arguments, empty for no save) and reads what reached the device.
    Samples Play(const std::string& name, const std::string& values, int frames) {
        const fs::path save = dir_ / name;
        fs::create_directories(save);
        if (!values.empty()) {
            const std::string write = Quote(FORGEFALL_STOW_PROGRAM) + " write " +
                                      Quote((save / "main.stw").string()) + " " + values + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(write.c_str()), 0);
        }
        const fs::path raw = dir_ / (name + ".raw");
        const std::string run = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(raw.string()) + " " +
                                Quote(FORGEFALL_PROGRAM) + " --headless --autoplay --levels 1 --frames " +
                                std::to_string(frames) + " --screenshot " + Quote((dir_ / (name + ".png")).string()) +
                                " --at-frame " + std::to_string(frames - 1) + " --save-dir " + Quote(save.string()) +
                                " --data-dir " + Quote((kSource / "data").string()) + " >" +
                                Quote((dir_ / (name + ".log")).string()) + " 2>&1";
        const int status = std::system(run.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e2e::ReadFile(dir_ / (name + ".log"));
        // Signed 16-bit stereo, as the mixer opened the device.
        const std::string bytes = e2e::ReadFile(raw);
        Samples s;
        s.count = bytes.size() / 2;
        double sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto v = std::int16_t(std::uint16_t(std::uint8_t(bytes[i])) | std::uint16_t(std::uint8_t(bytes[i + 1])) << 8);
            s.peak = std::max(s.peak, std::abs(int(v)));
            sum += double(v) * v;
        }
        s.rms = s.count ? std::sqrt(sum / double(s.count)) : 0;
        return s;
    }

    fs::path dir_;
};

TEST_F(SoundRunTest, APlayingRunWritesSoundAndASwitchedOffOneOnlySilence) {
    const Samples on = Play("on", "", 240);
    const Samples off = Play("off", "isSoundEnabled=bool:False", 240);
    // Played through the device for the run's wall time (a second or more).
    ASSERT_GT(on.count, 44100u);
    ASSERT_GT(off.count, 44100u);
    EXPECT_GT(on.peak, 1000) << "the music and the drag's cues reach the device";
    EXPECT_GT(on.rms, 50.0);
    EXPECT_LT(on.peak, 32767) << "nothing clips";
    EXPECT_EQ(off.peak, 0) << "switched off, not a sample of sound";
}

TEST_F(SoundRunTest, ASaveWrittenBeforeTheSwitchExistedPlaysWithSound) {
    const Samples old = Play("old", "CurrentLevel=int:2 currentLevelsIndex=int:1 GoldAmount=ulong:0 "
                                    "GemsAmount=ulong:30 currentThemeIndex=int:0 isVibroEnabled=bool:True",
                             200);
    EXPECT_GT(old.peak, 1000);
}

}  // namespace
