// The audio facade on the null back end (and SDL's dummy driver where a
// real device is asked for): channels, stealing, loops, the switch, music.
#include "engine/audio/Audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A folder of silent sounds of the given lengths, and a music track.
class AudioTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time apart. Three
    // of the four files are sounds, so loading the folder is expected to count 3 and pass over the
    // text file.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("audio-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        WriteSound("short", 0.1);
        WriteSound("long", 1.0);
        WriteSound("music_loop", 2.0);
        std::ofstream(dir_ / "notes.txt") << "not a sound";
    }
    // Audio::Get() hands every test the same object, so what a test leaves open, switched off or
    // recorded would leak into the next one. The facade is closed before the folder it loaded from
    // is removed.
    void TearDown() override {
        Audio::Get().Close();
        Audio::Get().SetEnabled(true);
        Audio::Get().ClearPlayed();
        fs::remove_all(dir_);
    }
    void WriteSound(const std::string& name, double seconds) {
        WavFile wav;
        // The length in samples is seconds times the default rate, and zeros are silence. The
        // durations matter because the channel tests rely on when a sound ends.
        wav.samples.assign(std::size_t(seconds * wav.sampleRate), 0);
        std::string error;
        ASSERT_TRUE(wav.Write(dir_ / (name + ".wav"), error)) << error;
    }
    // Starts from a known state: the null device, the given number of channels, three files loaded
    // and an empty record, so that played()[0] is the first sound of the test. It returns a value,
    // which rules out ASSERT macros here and leaves EXPECT.
    Audio& Open(int channels) {
        Audio& audio = Audio::Get();
        audio.Open(Audio::Device::Null, channels);
        EXPECT_EQ(audio.LoadFolder(dir_), 3);
        audio.ClearPlayed();
        return audio;
    }
    // Lists the channel of each recorded entry in order of play, so a test can compare the whole
    // allocation at once.
    std::vector<int> Channels() const {
        std::vector<int> out;
        for (const PlayedSound& p : Audio::Get().played()) out.push_back(p.channel);
        return out;
    }
    fs::path dir_;
};

TEST_F(AudioTest, PlaysByNameAndRecordsEveryEffectWithItsParameters) {
    Audio& audio = Open(4);
    EXPECT_TRUE(audio.Play("short", {0.5f, 1.5f, -0.25f}));
    EXPECT_TRUE(audio.Loop("long"));
    ASSERT_EQ(audio.played().size(), 2u);
    EXPECT_EQ(audio.played()[0].name, "short");
    EXPECT_FLOAT_EQ(audio.played()[0].params.volume, 0.5f);
    EXPECT_FLOAT_EQ(audio.played()[0].params.pitch, 1.5f);
    EXPECT_FLOAT_EQ(audio.played()[0].params.pan, -0.25f);
    EXPECT_FALSE(audio.played()[0].loop);
    EXPECT_TRUE(audio.played()[1].loop);
    EXPECT_TRUE(audio.HasSound("long"));
    EXPECT_FALSE(audio.HasSound("music_loop"));  // a track, not an effect
}

TEST_F(AudioTest, OutOfRangeParametersAreClamped) {
    Audio& audio = Open(4);
    audio.Play("short", {3.0f, 100.0f, -7.0f});
    // The record holds the values after clamping, not the ones asked for: volume 3 becomes 1,
    // pitch 100 becomes 4 and pan -7 becomes -1.
    const SoundParams& p = audio.played().back().params;
    EXPECT_FLOAT_EQ(p.volume, 1.0f);
    EXPECT_FLOAT_EQ(p.pitch, 4.0f);
    EXPECT_FLOAT_EQ(p.pan, -1.0f);
}

TEST_F(AudioTest, AnUnknownNamePlaysNothingAndIsLoggedOnce) {
    Audio& audio = Open(4);
    LogCapture log;
    EXPECT_FALSE(audio.Play("missing"));
    // The second call fails just like the first but adds no log line, so a sound missing from a
    // frequent event does not flood the log.
    EXPECT_FALSE(audio.Play("missing"));
    EXPECT_TRUE(audio.played().empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "no sound named 'missing'");
}

TEST_F(AudioTest, AFinishedChannelIsReusedBeforeAnyIsStolen) {
    Audio& audio = Open(2);
    audio.Play("short");
    audio.Play("long");
    // "short" lasts 0.1 s on channel 0 and "long" 1.0 s on channel 1, so after 0.2 s channel 0
    // alone is free and the third play lands there.
    audio.Update(0.2);  // "short" has ended
    audio.Play("short");
    EXPECT_EQ(Channels(), (std::vector<int>{0, 1, 0}));
    EXPECT_FALSE(audio.played().back().stole);
}

TEST_F(AudioTest, WhenAllChannelsAreBusyTheOldestIsStolenAndLoopsGoLast) {
    struct Case {
        const char* what;
        std::vector<bool> loops;  // of the sounds filling the channels, in order
        int stolen;
    };
    // In the second row channel 0 holds a loop that is older than both one-shots, yet channel 1 is
    // taken: a one-shot goes before a loop whatever their ages. Age decides among sounds of the
    // same kind.
    const Case cases[] = {
        {"the first started", {false, false, false}, 0},
        {"the oldest one-shot, not an older loop", {true, false, false}, 1},
        {"the oldest loop when all loop", {true, true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening again for each case has to empty the channels and the record, or sounds of the
        // previous case would shift the counts below.
        Audio& audio = Open(3);
        for (bool loop : c.loops) loop ? audio.Loop("long") : audio.Play("long");
        // No Update runs after the channels are filled, so none of them has had time to finish and
        // the fourth sound must steal.
        audio.Play("short");
        ASSERT_EQ(audio.played().size(), 4u);
        EXPECT_EQ(audio.played().back().channel, c.stolen);
        EXPECT_TRUE(audio.played().back().stole);
    }
}

TEST_F(AudioTest, StoppingAStolenVoiceLeavesTheNewSoundPlaying) {
    Audio& audio = Open(1);
    Voice melt = audio.Loop("long");
    Voice click = audio.Play("long");  // steals channel 0
    // The voice of the loop still refers to channel 0, which now belongs to the newer sound.
    // Stopping it must do nothing; otherwise a late Stop would cut off whatever took over the
    // channel.
    audio.Stop(melt);
    // Half a second is less than the 1.0 s of "long", so the channel is still busy unless the Stop
    // above wrongly freed it.
    audio.Update(0.5);
    audio.Play("short");  // still busy with "click": steals it, not a free channel
    EXPECT_TRUE(audio.played().back().stole);
    (void)click;
}

TEST_F(AudioTest, AStoppedLoopFreesItsChannel) {
    Audio& audio = Open(1);
    Voice melt = audio.Loop("long");
    // Five seconds is well past the length of "long"; the loop still holds its channel until it is
    // stopped.
    audio.Update(5.0);
    audio.Stop(melt);
    audio.Stop(melt);  // once is enough
    audio.Play("short");
    // The loop, its one stop and the last play make three entries; the second Stop leaves no
    // trace.
    ASSERT_EQ(audio.played().size(), 3u);
    EXPECT_TRUE(audio.played()[1].stop) << "the stop is on the record";
    EXPECT_EQ(audio.played()[1].name, "long");
    EXPECT_FALSE(audio.played().back().stole);
}

TEST_F(AudioTest, TheSwitchSilencesEffectsAndPausesTheMusicUntilSwitchedBack) {
    Audio& audio = Open(2);
    audio.PlayMusic("music_loop", 0.5f, 0.4f);
    audio.Loop("long");
    audio.SetEnabled(false);
    EXPECT_FALSE(audio.Play("short"));
    // The loop is the one entry: music is not recorded, and neither is an effect refused while the
    // sound is off.
    EXPECT_EQ(audio.played().size(), 1u);
    EXPECT_EQ(audio.music(), "music_loop");  // paused, kept
    audio.Play("long");  // nothing plays, so nothing is stolen later
    audio.SetEnabled(true);
    audio.Play("short");
    // Two sounds fill both channels without stealing only if the switch freed the loop's channel
    // and the refused plays took none.
    audio.Play("short");
    EXPECT_FALSE(audio.played().back().stole);  // the loop was stopped by the switch
    audio.StopMusic(0.5f);
    EXPECT_EQ(audio.music(), "");
}

TEST_F(AudioTest, TheRecordKeepsTheLatestPlaysOfALongSession) {
    Audio& audio = Open(4);
    // The pan alternates between 0 and 1, so the last entry can be told from the one before it.
    // The bounds checked afterwards allow the record to drop up to half of its entries at a time
    // when it is full.
    for (std::size_t i = 0; i < Audio::kRecordLimit + 10; ++i) audio.Play("short", {1.0f, 1.0f, float(i % 2)});
    EXPECT_LE(audio.played().size(), Audio::kRecordLimit);
    EXPECT_GE(audio.played().size(), Audio::kRecordLimit / 2);
    EXPECT_FLOAT_EQ(audio.played().back().params.pan, float((Audio::kRecordLimit + 9) % 2)) << "the newest is kept";
}

TEST_F(AudioTest, AnUnreadableFileIsLoggedAndSkipped) {
    std::ofstream(dir_ / "broken.wav") << "RIFF....nope";
    Audio& audio = Audio::Get();
    audio.Open(Audio::Device::Null);
    // Capturing starts after Open, so the one line expected is the one from loading. The broken
    // file is not counted, and the three good ones still load.
    LogCapture log;
    EXPECT_EQ(audio.LoadFolder(dir_), 3);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("broken.wav: not a RIFF/WAVE file"), std::string::npos);
    EXPECT_FALSE(audio.HasSound("broken"));
}

TEST_F(AudioTest, NoSoundDeviceLogsOneLineAndPlaysOnSilent) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio& audio = Audio::Get();
    LogCapture log;
    // A false result does not leave the facade closed: the null back end takes over, and folders
    // load and sounds play as usual.
    EXPECT_FALSE(audio.Open(Audio::Device::Mixer));
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Lines()[0].text.find("playing on silent"), std::string::npos);
    EXPECT_STREQ(audio.backendName(), "null");
    audio.LoadFolder(dir_);
    EXPECT_TRUE(audio.Play("short"));
}

TEST_F(AudioTest, TheMixerBackEndPlaysPitchedPannedAndLoopedSoundsOnSdlsDummyDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio& audio = Audio::Get();
    ASSERT_TRUE(audio.Open(Audio::Device::Mixer, 2));
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_STREQ(audio.backendName(), "SDL2_mixer");
    ASSERT_EQ(audio.LoadFolder(dir_), 3);
    // Four sounds on two channels, started back to back: the first two fill the channels, so the
    // third, entry 2, has to steal.
    for (float pitch : {1.0f, 0.5f, 1.26f, 2.0f}) EXPECT_TRUE(audio.Play("long", {0.8f, pitch, 0.5f}));
    Voice loop = audio.Loop("long");
    audio.Stop(loop);
    audio.PlayMusic("music_loop", 0.1f);
    audio.SetEnabled(false);
    audio.SetEnabled(true);
    audio.StopMusic(0);
    // Music and the switch add nothing to the record, which leaves 4 + 1 + 1 entries.
    EXPECT_EQ(audio.played().size(), 6u);  // four plays, the loop and its stop
    EXPECT_TRUE(audio.played()[2].stole);  // two channels, four sounds of a second
}

// Polls as the game does, once a frame, until the device has answered.
void UntilOpened(Audio& audio) {
    // The limit of 2000 rounds with a 5 ms sleep gives the device at least ten seconds, then fails
    // the test instead of hanging it. A failed ASSERT in here returns from this helper, not from
    // the test that called it.
    for (int frame = 0; audio.opening() && frame < 2000; ++frame) {
        audio.Update(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(audio.opening()) << "the device never answered";
}

TEST_F(AudioTest, OpenedInTheBackgroundTheSoundsAreThereAtOnceAndTheDeviceTakesOverWithTheMusic) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio& audio = Audio::Get();
    // The count comes back at once because the folder is loaded before the call returns; just the
    // device is left to the background.
    EXPECT_EQ(audio.OpenInBackground(dir_, 2), 3);
    EXPECT_TRUE(audio.HasSound("short"));
    // Before the device answers the game plays on: silent, but recorded.
    EXPECT_TRUE(audio.Play("short"));
    audio.PlayMusic("music_loop", 0.1f);
    // The driver variable stays set until the device has answered, because the opening still under
    // way may read it at any time before that.
    UntilOpened(audio);
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(audio.hasDevice());
    EXPECT_STREQ(audio.backendName(), "SDL2_mixer");
    EXPECT_EQ(audio.music(), "music_loop");
    // This asks SDL_mixer itself, since the facade would report the track's name whether or not
    // the device had started it.
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music asked for meanwhile did not start on the device";
    EXPECT_TRUE(audio.Play("long", {0.8f, 1.26f, 0}));
    // The record runs on across the change of back end: one play from before it and one from
    // after.
    ASSERT_EQ(audio.played().size(), 2u);
    EXPECT_EQ(audio.played()[0].name, "short");
    EXPECT_FALSE(audio.played()[1].stole);  // the null back end's sound did not follow
}

TEST_F(AudioTest, WithoutADeviceTheBackgroundOpenLogsOneLineAndKeepsTheSoundsSilent) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio& audio = Audio::Get();
    LogCapture log;
    EXPECT_EQ(audio.OpenInBackground(dir_), 3);
    UntilOpened(audio);
    ::unsetenv("SDL_AUDIODRIVER");
    // The failure is reported once, as with a direct open, and the sounds loaded beforehand stay
    // playable on the null back end.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("playing on silent"), std::string::npos);
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_STREQ(audio.backendName(), "null");
    EXPECT_TRUE(audio.Play("short"));
}

TEST_F(AudioTest, ClosingWhileTheDeviceIsStillOpeningWaitsForItAndOpensAgain) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio& audio = Audio::Get();
    audio.OpenInBackground(dir_);
    // Close comes right after the request, most likely while the device is still opening.
    // Afterwards nothing may be pending and the sounds are gone, so the second open has to load
    // all three again.
    audio.Close();
    EXPECT_FALSE(audio.opening());
    EXPECT_STREQ(audio.backendName(), "null");
    EXPECT_FALSE(audio.HasSound("short"));
    EXPECT_EQ(audio.OpenInBackground(dir_), 3);
    UntilOpened(audio);
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_STREQ(audio.backendName(), "SDL2_mixer");
}

}  // namespace
}  // namespace engine
