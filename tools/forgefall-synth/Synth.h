// Synth: renders a sound from its text description, so every sound of the
// game is made here and tuned by editing a few lines (data/audio/README.md
// describes the language). A description is a list of voices, each an
// oscillator (sine, square, triangle, saw, noise) with a pitch slide or a
// sequence of notes or hits, an ADSR envelope, vibrato and a resonant
// low-/high-pass filter whose cutoff can slide; the voices are summed and
// the result normalised to a peak level. Rendering is deterministic: noise
// comes from a seeded generator, so the same text gives the same samples.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Voice {
    Wave wave = Wave::Sine;
    double at = 0;
    std::optional<double> length;  // default: to the sound's end
    double pitchFrom = 440, pitchTo = 440;
    double bend = 0;  // semitones slid over each note of a sequence
    double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
    double duty = 0.5;
    double attack = 0.005, decay = 0, sustain = 1, release = 0.02;
    double level = 1;
    double lowpassFrom = 0, lowpassTo = 0;  // 0: off
    double highpassFrom = 0, highpassTo = 0;
    double resonance = 0.707;
    // A sequence: one event per step; frequency 0 is a hit (the voice's own
    // pitch slide), -1 a rest. Holds lengthen the event before them.
    double step = 0;
    std::vector<double> events;
    std::vector<int> holds;
    int repeat = 0;  // 0: the pattern repeats to the sound's end
    int line = 0;
};

struct Description {
    int sampleRate = 22050;
    std::optional<double> length;
    std::optional<double> peakDb;
    bool wrap = false;
    unsigned seed = 1;
    std::vector<Voice> voices;
};

// Parses `text`; on a fault returns nullopt with `error` set to
// "LINE: what is wrong".
std::optional<Description> Parse(const std::string& text, std::string& error);

// The sound's samples, -1..1, mono.
std::vector<float> Render(const Description& d);

// 16-bit samples as written to the sound file.
std::vector<short> Quantise(const std::vector<float>& samples);

// How loud 16-bit samples are, in dBFS: the peak, the RMS of the whole and
// the RMS of the loudest 100 ms (what an ear takes as the loudness of a
// short effect).
struct Levels {
    double peakDb, rmsDb, loudestDb;
};
Levels Measure(const std::vector<short>& samples, int sampleRate, int channels);

}  // namespace synth
