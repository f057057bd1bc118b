/*
 * Turns a text description of a sound into samples, and measures and converts the result. Parse
 * reads the text line by line into a Description of voices; Render then mixes these into one float
 * buffer, one RenderEvent call per note, hit or sustained tone. Within an event a sample goes from
 * oscillator through filters to envelope before it is added. Quantise makes 16-bit samples of the
 * buffer, and Measure takes levels from such samples. Randomness comes from the description's
 * seed, so the same description renders the same noise.
 */
#include "Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Succeeds when the whole word is one finite number, so "3s", "inf" and "nan" fail. out is written
// even on failure.
bool Number(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// "C4", "F#5", "Bb3" to Hz (A4 = 440); false when it is no note.
bool Note(const std::string& s, double& hz) {
    static const std::map<char, int> kSemitone = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                  {'G', 7}, {'A', 9}, {'B', 11}};
    if (s.size() < 2 || !kSemitone.count(s[0])) return false;
    int semitone = kSemitone.at(s[0]);
    std::size_t i = 1;
    // An accidental may cross the octave: Cb4 gives 12 * 5 - 1 = 59, the same as B3.
    if (s[i] == '#') ++semitone, ++i;
    else if (s[i] == 'b') --semitone, ++i;
    if (i >= s.size()) return false;
    char* end = nullptr;
    long octave = std::strtol(s.c_str() + i, &end, 10);
    if (end != s.c_str() + s.size() || octave < 0 || octave > 9) return false;
    // A4 gives 12 * 5 + 9 = 69, the reference for 440 Hz below. C4 gives 60, nine semitones lower,
    // about 261.6 Hz.
    int midi = 12 * (int(octave) + 1) + semitone;
    hz = 440.0 * std::exp2((midi - 69) / 12.0);
    return true;
}

std::optional<Wave> WaveOf(const std::string& s) {
    if (s == "sine") return Wave::Sine;
    if (s == "square") return Wave::Square;
    if (s == "triangle") return Wave::Triangle;
    if (s == "saw") return Wave::Saw;
    if (s == "noise") return Wave::Noise;
    return std::nullopt;
}

// The correction that takes the click out of a step in a saw or square
// (polynomial band-limited step); t is the phase 0..1, dt its increment.
double PolyBlep(double t, double dt) {
    // Just after the step the result rises from -1 to 0 over one sample's phase; just before it,
    // the branch below rises from 0 to 1. A saw minus this passes through 0 at its jump instead of
    // leaping from 1 to -1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A resonant state-variable filter (trapezoidal integration): stable under
// a cutoff that changes every sample.
struct Filter {
    // The filter's memory between samples. One Filter must see the samples of one signal in order.
    double ic1 = 0, ic2 = 0;
    double Step(double x, double cutoff, double q, int rate, bool high) {
        // The tangent below grows without bound towards half the sample rate, so the cutoff stops
        // at 0.45 of it, 19845 Hz at a rate of 44100.
        cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
        double g = std::tan(kPi * cutoff / rate), k = 1.0 / std::max(0.1, q);
        double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        // v1 is the band-pass output and v2 the low-pass one. The high-pass is what remains of the
        // input once both are taken away.
        double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return high ? x - k * v1 - v2 : v2;
    }
};

// A xorshift generator. A state of 0 would stay 0 for good, so whoever seeds it must avoid that
// value.
struct Noise {
    std::uint32_t state;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to the range from -1 up to just below 1.
        return double(state) / 2147483648.0 - 1.0;
    }
};

double Slide(double from, double to, double t) {  // exponential for Hz
    // A ratio needs two positive ends, so otherwise the slide is linear. From 200 to 800 Hz the
    // halfway point is 200 * 4^0.5 = 400, an equal musical distance from both.
    if (from <= 0 || to <= 0) return from + (to - from) * t;
    return from * std::pow(to / from, t);
}

double Envelope(const Voice& v, double t, double gate) {
    // The level while the note is held. With attack 0.1, decay 0.2 and sustain 0.5, the time 0.2
    // is halfway through the decay and gives 1 - 0.5 * 0.5 = 0.75.
    auto held = [&](double u) {
        if (u < v.attack) return v.attack > 0 ? u / v.attack : 1.0;
        u -= v.attack;
        if (u < v.decay) return 1.0 - (1.0 - v.sustain) * (u / v.decay);
        return v.sustain;
    };
    if (t < gate) return held(t);
    if (v.release <= 0) return 0.0;
    double u = (t - gate) / v.release;
    // The release starts from the level reached at the gate's end, so a note let go during its
    // attack does not jump. The fall is squared: halfway through, a quarter of that level is left.
    return u >= 1 ? 0.0 : held(gate) * (1 - u) * (1 - u);
}

// One event of a voice: `gate` seconds long, its tail of `release` after.
void RenderEvent(const Voice& v, double startHz, double endHz, double start, double gate, const Description& d,
                 Noise& noise, std::vector<float>& out, std::size_t total) {
    const int rate = d.sampleRate;
    const std::int64_t first = std::llround(start * rate);
    const std::int64_t count = std::llround((gate + v.release) * rate);
    // Filters and phase start afresh for each event, while noise is shared by the voice's events,
    // so repeated hits do not sound identical.
    Filter low, high;
    double phase = 0;
    for (std::int64_t n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        // Stays at 1 during the release, so pitch and cutoffs hold their end values in the tail.
        const double along = gate > 0 ? std::min(1.0, t / gate) : 1.0;
        double hz = Slide(startHz, endHz, along);
        if (v.vibratoDepth > 0) hz *= std::exp2(v.vibratoDepth / 12.0 * std::sin(2 * kPi * v.vibratoRate * t));
        // Half a cycle per sample is the highest pitch a sample rate can carry. The cap also keeps
        // the two ranges in PolyBlep from overlapping.
        const double dt = std::min(0.5, hz / rate);
        double s = 0;
        switch (v.wave) {
            case Wave::Sine: s = std::sin(2 * kPi * phase); break;
            case Wave::Triangle: s = 4 * std::abs(phase - 0.5) - 1; break;
            case Wave::Saw: s = 2 * phase - 1 - PolyBlep(phase, dt); break;
            case Wave::Square: {
                s = phase < v.duty ? 1.0 : -1.0;
                s += PolyBlep(phase, dt);
                // Shifts the phase so that the falling edge at duty lands on 0, where PolyBlep
                // expects a step. The sign is opposite to the rising edge's.
                s -= PolyBlep(std::fmod(phase + 1 - v.duty, 1.0), dt);
                // With duty 0.25 the mean is 2 * 0.25 - 1 = -0.5, so the two levels become 1.5 and
                // -0.5 and average 0 over a cycle.
                s -= 2 * v.duty - 1;  // a narrow pulse is centred, not pushed off zero
                break;
            }
            case Wave::Noise: s = noise.Next(); break;
        }
        // Adding up increments, rather than computing phase from t, keeps the wave continuous
        // while the pitch slides or wavers.
        phase += dt;
        phase -= std::floor(phase);
        if (v.lowpassFrom > 0) s = low.Step(s, Slide(v.lowpassFrom, v.lowpassTo, along), v.resonance, rate, false);
        if (v.highpassFrom > 0)
            s = high.Step(s, Slide(v.highpassFrom, v.highpassTo, along), v.resonance, rate, true);
        s *= v.level * Envelope(v, t, gate);
        std::int64_t i = first + n;
        // Without wrap, whatever runs past the end is cut. With it, the tail is folded onto the
        // start so the sound can loop: in a buffer of 1000, sample 1005 is added to sample 5.
        if (i >= std::int64_t(total)) {
            if (!d.wrap) break;
            i %= std::int64_t(total);
        }
        out[std::size_t(i)] += float(s);
    }
}

// The time at which a voice falls silent, used for the total when no length is given. A repeat of
// 0 counts as one round here, since it has no end of its own.
double VoiceEnd(const Voice& v) {
    if (v.length) return v.at + *v.length + v.release;
    if (v.events.empty()) return v.at + v.attack + v.decay + v.release;
    double steps = 0;
    // A hold lengthens its event by one step: "0.5 C4 - E4" has holds 1 and 0, so 3 steps or 1.5
    // seconds.
    for (int h : v.holds) steps += 1 + h;
    return v.at + steps * v.step * std::max(1, v.repeat) + v.release;
}

}  // namespace

// Stops at the first problem, returning nothing and leaving "line: message" in error.
std::optional<Description> Parse(const std::string& text, std::string& error) {
    Description d;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    // Null while the sound's own keys are being read; the first 'voice' line ends that part for
    // good.
    Voice* voice = nullptr;
    auto fail = [&](const std::string& what) {
        error = std::to_string(line) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++line;
        // A comment starts with a '#' that begins a word (F#4 is a note).
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) {
                raw.erase(i);
                break;
            }
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        const std::string& key = w[0];
        std::vector<double> nums;
        auto numbers = [&](std::size_t least, std::size_t most) -> bool {
            nums.clear();
            if (w.size() - 1 < least || w.size() - 1 > most) return false;
            for (std::size_t i = 1; i < w.size(); ++i) {
                double x;
                if (!Number(w[i], x)) return false;
                nums.push_back(x);
            }
            return true;
        };
        // Returns nothing when the numbers fit and the complaint otherwise, so a set bad means a
        // known key with wrong values.
        auto expect = [&](std::size_t least, std::size_t most, const char* form) -> std::optional<std::string> {
            if (numbers(least, most)) return std::nullopt;
            return "'" + key + "' takes " + form;
        };
        std::optional<std::string> bad;
        if (key == "voice") {
            std::optional<Wave> wave = w.size() == 2 ? WaveOf(w[1]) : std::nullopt;
            if (!wave) return fail("'voice' takes one of sine, square, triangle, saw, noise");
            d.voices.emplace_back();
            // Taken again for each new voice, because adding one may move those already stored.
            voice = &d.voices.back();
            voice->wave = *wave;
            voice->line = line;
            continue;
        }
        if (!voice) {  // the sound's own keys come before the first voice
            // A known key with bad values fails its own condition and falls through the chain. The
            // bad it leaves behind holds back the 'unknown key' message, and the test after the
            // chain reports it.
            if (key == "length" && !(bad = expect(1, 1, "seconds"))) d.length = nums[0];
            else if (key == "peak" && !(bad = expect(1, 1, "a level in dB, such as -6"))) d.peakDb = nums[0];
            else if (key == "rate" && !(bad = expect(1, 1, "samples per second"))) d.sampleRate = int(nums[0]);
            else if (key == "seed" && !(bad = expect(1, 1, "a number"))) d.seed = unsigned(nums[0]);
            else if (key == "wrap" && w.size() == 1) d.wrap = true;
            else if (!bad) return fail("unknown key '" + key + "' (sound keys: length, peak, rate, seed, wrap; then 'voice')");
            if (bad) return fail(*bad);
            // Tested after each sound key, so the message names the key that has just been read.
            if ((d.length && *d.length <= 0) || d.sampleRate < 8000 || d.sampleRate > 96000)
                return fail("'" + key + "' is out of range");
            continue;
        }
        Voice& v = *voice;
        if (key == "notes" || key == "hits") {
            double step;
            if (w.size() < 3 || !Number(w[1], step) || step <= 0)
                return fail("'" + key + "' takes a step in seconds, then the pattern");
            v.step = step;
            // A later pattern line replaces the earlier one of the same voice.
            v.events.clear();
            v.holds.clear();
            for (std::size_t i = 2; i < w.size(); ++i) {
                const std::string& s = w[i];
                if (s == "|") continue;  // a bar line, for reading
                if (s == "-") {
                    if (v.events.empty()) return fail("a hold '-' needs a note before it");
                    // Lengthens the latest event, which may also be a rest.
                    ++v.holds.back();
                    continue;
                }
                // One number encodes the kind of event: -1 is a rest, 0 a hit at the voice's own
                // pitch, and above 0 a note in Hz. Render tells them apart by sign.
                double hz;
                if (s == ".") hz = -1;
                else if (key == "hits" && s == "x") hz = 0;
                else if (key == "notes" && Note(s, hz)) {}
                else return fail("'" + s + "' is no " + (key == "hits" ? "hit ('x' or '.')" : "note (such as C4, F#5, Bb3 or '.')"));
                v.events.push_back(hz);
                // events and holds grow together, as Render reads both with the same index.
                v.holds.push_back(0);
            }
            continue;
        }
        // The chain works like the one for the sound's keys: a set bad passes over the remaining
        // branches and is reported after them.
        if (key == "pitch" && !(bad = expect(1, 2, "a frequency in Hz, or a start and an end"))) {
            v.pitchFrom = nums[0];
            v.pitchTo = nums.size() > 1 ? nums[1] : nums[0];
            if (v.pitchFrom <= 0 || v.pitchTo <= 0) return fail("'pitch' must be above 0 Hz");
        } else if (key == "lowpass" && !(bad = expect(1, 2, "a cutoff in Hz, or a start and an end"))) {
            v.lowpassFrom = nums[0];
            v.lowpassTo = nums.size() > 1 ? nums[1] : nums[0];
        } else if (key == "highpass" && !(bad = expect(1, 2, "a cutoff in Hz, or a start and an end"))) {
            v.highpassFrom = nums[0];
            v.highpassTo = nums.size() > 1 ? nums[1] : nums[0];
        } else if (key == "vibrato" && !(bad = expect(2, 2, "a rate in Hz and a depth in semitones"))) {
            v.vibratoRate = nums[0];
            v.vibratoDepth = nums[1];
        } else if (key == "at" && !(bad = expect(1, 1, "seconds"))) v.at = nums[0];
        else if (key == "for" && !(bad = expect(1, 1, "seconds"))) v.length = nums[0];
        else if (key == "bend" && !(bad = expect(1, 1, "semitones"))) v.bend = nums[0];
        else if (key == "duty" && !(bad = expect(1, 1, "a fraction 0..1"))) v.duty = std::clamp(nums[0], 0.01, 0.99);
        else if (key == "attack" && !(bad = expect(1, 1, "seconds"))) v.attack = nums[0];
        else if (key == "decay" && !(bad = expect(1, 1, "seconds"))) v.decay = nums[0];
        else if (key == "sustain" && !(bad = expect(1, 1, "a level 0..1"))) v.sustain = nums[0];
        else if (key == "release" && !(bad = expect(1, 1, "seconds"))) v.release = nums[0];
        else if (key == "level" && !(bad = expect(1, 1, "a level 0..1"))) v.level = nums[0];
        else if (key == "resonance" && !(bad = expect(1, 1, "a Q, 0.7 is flat"))) v.resonance = nums[0];
        else if (key == "repeat" && !(bad = expect(1, 1, "a count"))) v.repeat = int(nums[0]);
        else if (!bad)
            return fail("unknown voice key '" + key +
                        "' (voice keys: at, for, pitch, notes, hits, bend, vibrato, duty, attack, decay, "
                        "sustain, release, level, lowpass, highpass, resonance, repeat)");
        if (bad) return fail(*bad);
        // Runs after the value is stored, which does no harm because a failure discards the whole
        // description.
        for (double x : nums)
            if (x < 0 && key != "bend" && key != "vibrato") return fail("'" + key + "' cannot be negative");
    }
    if (d.voices.empty()) {
        line = 0;
        return fail("no voice: a sound needs at least one 'voice' line");
    }
    return d;
}

std::vector<float> Render(const Description& d) {
    double end = 0;
    for (const Voice& v : d.voices) end = std::max(end, VoiceEnd(v));
    // A given length wins over the end of the last voice, even if it cuts that voice off.
    const std::size_t total = std::size_t(std::llround(d.length.value_or(end) * d.sampleRate));
    // At least one sample, so the wrapping modulo in RenderEvent never divides by zero.
    std::vector<float> out(std::max<std::size_t>(1, total), 0.0f);
    const double length = double(out.size()) / d.sampleRate;
    for (std::size_t i = 0; i < d.voices.size(); ++i) {
        const Voice& v = d.voices[i];
        // Mixing in the voice's index gives voices different noise from one seed. The arithmetic
        // is unsigned and wraps, so it can reach 0, which the generator cannot leave; the next
        // line replaces it with 1.
        Noise noise{d.seed * 2654435761u + std::uint32_t(i + 1) * 40503u};
        if (noise.state == 0) noise.state = 1;
        if (v.events.empty()) {
            // A tone without its own length is held so that its release finishes with the sound.
            // If there is no room for that, the gate is 0 and just the release remains.
            double gate = v.length.value_or(std::max(0.0, length - v.at - v.release));
            RenderEvent(v, v.pitchFrom, v.pitchTo, v.at, gate, d, noise, out, out.size());
            continue;
        }
        double t = v.at;
        const double stop = v.length ? v.at + *v.length : length;
        // A repeat of 0 goes on until stop. This ends because Parse insists on a step above 0, so
        // t grows with each event.
        for (int round = 0; v.repeat == 0 || round < v.repeat; ++round) {
            for (std::size_t e = 0; e < v.events.size(); ++e) {
                // Added steps gather rounding errors: ten times 0.1 gives slightly less than 1.
                // Without the margin, a 1-second sound would start an extra event at its very end.
                if (t >= stop - 1e-9) break;
                const double gate = v.step * (1 + v.holds[e]);
                // A rest renders nothing but still moves t on. A bend of 12 semitones makes a note
                // end at twice its starting frequency.
                const double hz = v.events[e];
                if (hz == 0) RenderEvent(v, v.pitchFrom, v.pitchTo, t, gate, d, noise, out, out.size());
                else if (hz > 0) RenderEvent(v, hz, hz * std::exp2(v.bend / 12.0), t, gate, d, noise, out, out.size());
                t += gate;
            }
            // The break above leaves just the current round, so the test is repeated to end the
            // rounds as well.
            if (t >= stop - 1e-9) break;
        }
    }
    // Scales the finished mix so that its loudest sample meets the wanted level; -6 dB is about
    // 0.501. Silence is left alone, as it has no peak to divide by.
    if (d.peakDb) {
        float peak = 0;
        for (float s : out) peak = std::max(peak, std::abs(s));
        if (peak > 0) {
            const float gain = float(std::pow(10.0, *d.peakDb / 20.0) / peak);
            for (float& s : out) s *= gain;
        }
    }
    return out;
}

// Gives the peak, the RMS over all samples and the RMS of the loudest tenth of a second, in dB
// relative to full scale. Silence reads -120 instead of minus infinity.
Levels Measure(const std::vector<short>& samples, int sampleRate, int channels) {
    auto db = [](double x) { return x > 0 ? 20 * std::log10(x) : -120.0; };
    double peak = 0, sum = 0;
    for (short s : samples) {
        const double x = s / 32768.0;
        peak = std::max(peak, std::abs(x));
        sum += x * x;
    }
    // A tenth of a second in interleaved samples: 44100 Hz with 2 channels gives 8820.
    const std::size_t window = std::max<std::size_t>(1, std::size_t(sampleRate / 10 * channels));
    double best = 0, run = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i] / 32768.0;
        run += x * x;
        // Once the window is full, the sample that leaves it is subtracted, so the sum is updated
        // rather than built anew at each position.
        if (i >= window) {
            const double y = samples[i - window] / 32768.0;
            run -= y * y;
        }
        // At the start the sum is divided by the samples seen so far, so a clip shorter than the
        // window still gets a value.
        best = std::max(best, run / double(std::min(window, i + 1)));
    }
    // The minimum of 1 avoids dividing by zero for empty input, which then reads as silence.
    const double n = std::max<double>(1, double(samples.size()));
    return {db(peak), db(std::sqrt(sum / n)), db(std::sqrt(best))};
}

// Full scale 1.0 becomes 32767. A mix may go beyond that, so 1.2 would give 39320, which does not
// fit a short; it is held at 32767.
std::vector<short> Quantise(const std::vector<float>& samples) {
    std::vector<short> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = short(std::clamp(std::lround(double(samples[i]) * 32767.0), -32768L, 32767L));
    return out;
}

}  // namespace synth
