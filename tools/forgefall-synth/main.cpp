// forgefall-synth: renders the game's sounds from their descriptions.
//
//   forgefall-synth render DIR [NAME...]  every DIR/*.sfx (or the named ones) to DIR/NAME.wav
//   forgefall-synth check DIR             the files in DIR match their descriptions, none is
//                                         missing, and all of them stay within the size budget
//   forgefall-synth stats DIR             peak and loudness of every DIR/*.wav, in dBFS
//
// A fault prints one line naming the file (and line) and exits with code 2;
// a check that finds a difference exits with code 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Synth.h"
#include "engine/audio/WavFile.h"

namespace fs = std::filesystem;

namespace {

// Every file of the game's sounds together stays below this.
constexpr std::uintmax_t kBudgetBytes = 2u * 1024u * 1024u;
// Samples may differ by this much between compilers' rounding.
constexpr int kTolerance = 2;

// Carries a complete message, starting with the path at fault, up to main, which adds the
// program's name and exits with 2. Throwing one abandons the whole command.
struct Fault {
    std::string what;
};

// `extension` includes the dot, as in ".sfx". The paths are sorted because a directory is listed
// in no particular order, and reports should come out the same on every run.
std::vector<fs::path> Files(const fs::path& dir, const char* extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == extension) out.push_back(e.path());
    // When the directory can't be opened the iterator starts at its end and the loop is skipped,
    // so without this test an unreadable directory would look like an empty one.
    if (ec) throw Fault{dir.string() + ": " + ec.message()};
    std::sort(out.begin(), out.end());
    return out;
}

// Both Render and Check get their samples here, so a stored file is compared with what rendering
// it again would write.
engine::WavFile RenderFile(const fs::path& sfx) {
    std::ifstream in(sfx);
    if (!in) throw Fault{sfx.string() + ": cannot read"};
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto d = synth::Parse(text.str(), error);
    // `error` already starts with the line number, so a bare colon gives "DIR/NAME.sfx:LINE: what
    // is wrong".
    if (!d) throw Fault{sfx.string() + ":" + error};
    engine::WavFile wav;
    wav.sampleRate = d->sampleRate;
    wav.channels = 1;
    std::vector<short> q = synth::Quantise(synth::Render(*d));
    wav.samples.assign(q.begin(), q.end());
    return wav;
}

synth::Levels Measure(const engine::WavFile& w) {
    std::vector<short> samples(w.samples.begin(), w.samples.end());
    return synth::Measure(samples, w.sampleRate, w.channels);
}

int Render(const fs::path& dir, const std::vector<std::string>& names) {
    for (const fs::path& sfx : Files(dir, ".sfx")) {
        // Names are given without directory or extension: "hit" selects DIR/hit.sfx. An empty list
        // selects every description.
        if (!names.empty() && std::find(names.begin(), names.end(), sfx.stem().string()) == names.end()) continue;
        engine::WavFile wav = RenderFile(sfx);
        fs::path out = fs::path(sfx).replace_extension(".wav");
        std::string error;
        // A failed write ends the run here; sounds written earlier in the loop stay on disk.
        if (!wav.Write(out, error)) throw Fault{out.string() + ": " + error};
        synth::Levels l = Measure(wav);
        std::printf("%-24s %6.2f s  peak %6.1f dB  loudest 100 ms %6.1f dB\n", out.filename().c_str(), wav.seconds(),
                    l.peakDb, l.loudestDb);
    }
    return 0;
}

// Differences are counted and printed rather than thrown, so one run lists them for all sounds and
// returns 1. A description that can't be read or parsed still throws from RenderFile and ends the
// check with 2.
int Check(const fs::path& dir) {
    int faults = 0;
    auto fault = [&faults](const std::string& line) {
        std::printf("%s\n", line.c_str());
        ++faults;
    };
    std::uintmax_t bytes = 0;
    // This pass finds sounds without a description; the next one finds descriptions without a
    // sound. Sizes are summed here, so a sound lacking a description counts towards the budget
    // too.
    for (const fs::path& wavPath : Files(dir, ".wav")) {
        bytes += fs::file_size(wavPath);
        if (!fs::exists(fs::path(wavPath).replace_extension(".sfx")))
            fault(wavPath.string() + ": no description beside it (" + wavPath.stem().string() + ".sfx)");
    }
    for (const fs::path& sfx : Files(dir, ".sfx")) {
        const fs::path wavPath = fs::path(sfx).replace_extension(".wav");
        engine::WavFile rendered = RenderFile(sfx), stored;
        std::string error;
        // A sound that is missing or unreadable counts as a difference, and the message gives the
        // command that makes it.
        if (!engine::WavFile::Read(wavPath, stored, error)) {
            fault(wavPath.string() + ": " + error + " (forgefall-synth render " + dir.string() + " " +
                  sfx.stem().string() + " makes it)");
            continue;
        }
        // This has to come before the sample loop, which indexes both vectors up to the stored
        // size.
        if (stored.sampleRate != rendered.sampleRate || stored.channels != rendered.channels ||
            stored.samples.size() != rendered.samples.size()) {
            fault(wavPath.string() + ": does not match " + sfx.filename().string() + " (" +
                  std::to_string(stored.samples.size()) + " samples at " + std::to_string(stored.sampleRate) +
                  " Hz, the description renders " + std::to_string(rendered.samples.size()) + " at " +
                  std::to_string(rendered.sampleRate) + "); render it again");
            continue;
        }
        // A sample off by 2 passes, one off by 3 fails. Only the first mismatch of a file is
        // reported.
        for (std::size_t i = 0; i < stored.samples.size(); ++i)
            if (std::abs(stored.samples[i] - rendered.samples[i]) > kTolerance) {
                fault(wavPath.string() + ": sample " + std::to_string(i) + " does not match " +
                      sfx.filename().string() + "; render it again");
                break;
            }
    }
    // A total of exactly 2097152 bytes still passes.
    if (bytes > kBudgetBytes)
        fault(dir.string() + ": the sounds take " + std::to_string(bytes) + " bytes, over the budget of " +
              std::to_string(kBudgetBytes));
    if (faults == 0) std::printf("%s: every sound matches its description; %ju bytes in all\n", dir.c_str(), bytes);
    return faults == 0 ? 0 : 1;
}

// Needs only the .wav files, not their descriptions. Unlike in Check, an unreadable one ends the
// command.
int Stats(const fs::path& dir) {
    for (const fs::path& wavPath : Files(dir, ".wav")) {
        engine::WavFile w;
        std::string error;
        if (!engine::WavFile::Read(wavPath, w, error)) throw Fault{wavPath.string() + ": " + error};
        synth::Levels l = Measure(w);
        std::printf("%-24s %6.2f s  peak %6.1f dB  rms %6.1f dB  loudest 100 ms %6.1f dB\n",
                    wavPath.filename().c_str(), w.seconds(), l.peakDb, l.rmsDb, l.loudestDb);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // Anything after the directory is a sound's name, whereas check and stats accept exactly
        // one directory; other argument counts fall through to the usage line.
        if (args.size() >= 2 && args[0] == "render")
            return Render(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        if (args.size() == 2 && args[0] == "check") return Check(args[1]);
        if (args.size() == 2 && args[0] == "stats") return Stats(args[1]);
        std::fprintf(stderr, "forgefall-synth: usage: forgefall-synth render DIR [NAME...] | check DIR | stats DIR\n");
        return 2;
    } catch (const Fault& f) {
        std::fprintf(stderr, "forgefall-synth: %s\n", f.what.c_str());
        return 2;
    }
}
