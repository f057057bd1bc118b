// The sound description language and its renderer.
#include "Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/audio/WavFile.h"

namespace synth {
namespace {

// A fault fails the test but does not stop it; the caller goes on with a default Description.
Description MustParse(const std::string& text) {
    std::string error;
    auto d = Parse(text, error);
    EXPECT_TRUE(d) << error;
    return d.value_or(Description{});
}

// Rising zero crossings per second: the pitch of a plain tone.
double Frequency(const std::vector<float>& s, int rate) {
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) crossings += s[i - 1] < 0 && s[i] >= 0;
    // Crossings per sample times samples per second: 440 crossings in 22050 samples at a rate of
    // 22050 give 440 Hz.
    return crossings * double(rate) / double(s.size());
}

TEST(Synth, AFaultNamesItsLineAndWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The number before the colon is the line, counted from 1 with comment lines included; 0
    // stands for the text as a whole. In the last case "length" is a valid word in the wrong
    // place: after a voice line it is read as a voice key.
    const Case cases[] = {
        {"", "0: no voice: a sound needs at least one 'voice' line"},
        {"voice flute", "1: 'voice' takes one of sine, square, triangle, saw, noise"},
        {"# a comment\nlength fast\nvoice sine", "2: 'length' takes seconds"},
        {"voice sine\n  pich 440", "2: unknown voice key 'pich' (voice keys: at, for, pitch, notes, hits, bend, "
                                   "vibrato, duty, attack, decay, sustain, release, level, lowpass, highpass, "
                                   "resonance, repeat)"},
        {"voice sine\n  notes 0.1 C4 H4", "2: 'H4' is no note (such as C4, F#5, Bb3 or '.')"},
        {"voice noise\n  hits 0.1 x o", "2: 'o' is no hit ('x' or '.')"},
        {"voice sine\n  notes 0.1 - C4", "2: a hold '-' needs a note before it"},
        {"voice sine\n  decay -1", "2: 'decay' cannot be negative"},
        {"voice sine\n  pitch 0", "2: 'pitch' must be above 0 Hz"},
        {"voice sine\nlength 2\nvoice sine", "2: unknown voice key 'length' (voice keys: at, for, pitch, notes, "
                                            "hits, bend, vibrato, duty, attack, decay, sustain, release, level, "
                                            "lowpass, highpass, resonance, repeat)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Parse(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Synth, NotesAndPitchesSoundAtTheirFrequency) {
    struct Case {
        const char* text;
        double hz;
    };
    // Notes follow equal temperament from A4 = 440 Hz. C5 lies three semitones above, 440 *
    // 2^(3/12) = 523.25, and Bb3 eleven below, 440 * 2^(-11/12) = 233.08.
    const Case cases[] = {
        {"length 1\nvoice sine\n pitch 440", 440},
        {"length 1\nvoice sine\n notes 1 A4", 440},
        {"length 1\nvoice sine\n notes 1 C5", 523.25},
        {"length 1\nvoice sine\n notes 1 F#4 # the sharp is no comment", 369.99},
        {"length 1\nvoice sine\n notes 1 Bb3", 233.08},
        {"length 1\nvoice square\n pitch 300", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Description d = MustParse(c.text);
        // Whole crossings in a one-second sound resolve about 1 Hz, so the tolerance of 3 Hz
        // leaves room for that and still tells neighbouring semitones apart.
        EXPECT_NEAR(Frequency(Render(d), d.sampleRate), c.hz, 3.0);
    }
}

TEST(Synth, RenderingIsDeterministicAndNormalisedToThePeakAsked) {
    const std::string text = "length 0.5\npeak -6\nseed 9\nvoice noise\n lowpass 4000 300\n decay 0.4\n sustain 0";
    // Both renders start from the same seed, so even the noise has to match sample for sample.
    std::vector<float> a = Render(MustParse(text)), b = Render(MustParse(text));
    EXPECT_EQ(a, b);
    float peak = 0;
    for (float s : a) peak = std::max(peak, std::abs(s));
    // The peak is asked for in decibels: -6 is an amplitude of about 0.501.
    EXPECT_NEAR(20 * std::log10(peak), -6.0, 0.01);
    EXPECT_EQ(a.size(), std::size_t(0.5 * 22050));
    std::string reseeded = text;
    // Replaces the six characters of "seed 9"; the seed is then the one difference, so the changed
    // samples come from it.
    reseeded.replace(reseeded.find("seed 9"), 6, "seed 10");
    EXPECT_NE(Render(MustParse(reseeded)), a);
}

TEST(Synth, AWrappedSoundCarriesItsTailToTheStart) {
    // A note that starts just before the end rings on at the start of a loop.
    const std::string note = "length 1\nvoice sine\n pitch 200\n at 0.95\n for 0.04\n release 0.2\n";
    // The note is held until 0.99 s and its release runs to about 1.19 s, past the end of the
    // one-second sound. Wrapped, that tail covers roughly the first 0.19 s.
    std::vector<float> cut = Render(MustParse(note)), wrapped = Render(MustParse("wrap\n" + note));
    EXPECT_FLOAT_EQ(cut[1000], 0.0f);
    // Sample 1000 is about 45 ms in, well inside the tail. Two neighbours are added because a sine
    // may pass through zero at one of them, but not at both.
    EXPECT_GT(std::abs(wrapped[1000]) + std::abs(wrapped[1001]), 0.0f);
}

TEST(Synth, ASequenceRepeatsToTheEndUnlessCounted) {
    auto events = [](const std::string& text) {
        std::vector<float> s = Render(MustParse(text));
        // A hit starts where sound follows at least 20 ms of silence.
        int onsets = 0, quiet = 1000;
        // The quiet count starts at 1000, above the 441 samples that make 20 ms at 22050 Hz, so a
        // hit on the very first sample is counted too.
        for (float x : s) {
            if (std::abs(x) > 0.01f) {
                // Adds one or nothing. Noise also dips below the threshold within a hit, and those
                // short gaps must not count as new hits.
                onsets += quiet >= 441;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return onsets;
    };
    const std::string hits = "length 1\nvoice noise\n attack 0\n decay 0.01\n sustain 0\n release 0\n hits 0.1 x .";
    // One hit and one rest of 0.1 s make a pattern of 0.2 s, which fits five times into the
    // second.
    EXPECT_EQ(events(hits), 5);
    EXPECT_EQ(events(hits + "\n repeat 2"), 2);
}

// The shipped sounds: none painful, and the music under every effect.
TEST(Synth, NoShippedSoundIsPainfulAndTheMusicSitsUnderTheEffects) {
    const char* data = std::getenv("FORGEFALL_DATA_DIR");
    // Without the variable the folder is looked up relative to the working directory.
    const std::filesystem::path dir = std::filesystem::path(data ? data : "data") / "audio";
    std::map<std::string, Levels> levels;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".wav") continue;
        engine::WavFile wav;
        std::string error;
        ASSERT_TRUE(engine::WavFile::Read(entry.path(), wav, error)) << entry.path() << ": " << error;
        std::vector<short> samples(wav.samples.begin(), wav.samples.end());
        levels[entry.path().stem().string()] = Measure(samples, wav.sampleRate, wav.channels);
    }
    // Stops the test here when the music is missing, since the lookup below would throw.
    ASSERT_TRUE(levels.count("music_loop"));
    const Levels music = levels.at("music_loop");
    EXPECT_LE(music.peakDb, -10.0);
    for (const auto& [name, l] : levels) {
        SCOPED_TRACE(name);
        EXPECT_LE(l.peakDb, -3.0) << "headroom for sounds that play together";
        if (name != "music_loop") {
            // Compares the loudest stretch and not the average, because silence around a short
            // effect would pull its average down.
            EXPECT_GT(l.loudestDb, music.loudestDb);
        }
    }
}

TEST(Synth, MeasuresPeakAndLoudnessInDecibels) {
    // A full-scale square wave: peak and RMS at 0 dBFS; half of it at -6.
    std::vector<short> square(22050);
    // The sign flips every 50 samples. Using -32767 instead of -32768 keeps both halves equally
    // far from zero.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 32767 : -32767;
    Levels full = Measure(square, 22050, 1);
    EXPECT_NEAR(full.peakDb, 0.0, 0.01);
    EXPECT_NEAR(full.rmsDb, 0.0, 0.01);
    EXPECT_NEAR(full.loudestDb, 0.0, 0.01);
    for (short& s : square) s = short(s / 2);
    // Half the amplitude is 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(Measure(square, 22050, 1).peakDb, -6.02, 0.01);
    // A short burst in a second of silence: loud over its 100 ms, quiet overall.
    std::vector<short> burst(22050, 0);
    // 2205 samples are 100 ms at 22050 Hz, a tenth of the buffer, and 16384 is half of full scale.
    for (std::size_t i = 0; i < 2205; ++i) burst[i] = (i / 50) % 2 ? 16384 : -16384;
    Levels b = Measure(burst, 22050, 1);
    EXPECT_NEAR(b.loudestDb, -6.02, 0.05);
    // The burst fills a tenth of the time, so the mean power drops by 10 dB: -6.02 - 10 = -16.02.
    EXPECT_NEAR(b.rmsDb, -16.02, 0.05);
}

}  // namespace
}  // namespace synth
