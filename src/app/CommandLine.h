// The command line of `forgefall`. Parsing is separate from running so every
// flag and every error can be tested without starting the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forgefall {

// A side of the screen: from a tiny test window up to a large monitor. A
// recording's screen line is held to the same range.
inline constexpr int kMinSide = 64;
inline constexpr int kMaxSide = 8192;
// The longest run in frames (over five years at 60 frames a second), and in
// seconds of game time, so frame limits never overflow.
inline constexpr std::int64_t kMaxFrames = 10'000'000'000;
inline constexpr double kMaxSeconds = 100'000'000;

struct Options {
    bool headless = false;
    std::optional<std::int64_t> frames;   // stop after this many frames
    std::optional<double> seconds;        // stop after this much game time
    bool autoplay = false;
    std::string autoplayStyle = "best";   // --autoplay=STYLE: best, nobuy, singles, human, careless
    std::optional<int> levels;            // with autoplay: stop after this many levels
    std::string recordFile;
    std::string replayFile;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string saveDir;
    std::string dataDir;
    std::string screenshotFile;
    std::optional<std::int64_t> atFrame;
    std::string frameTimesFile;
    int width = 540;                      // of the window, or of the offscreen screen
    int height = 960;
    bool sizeGiven = false;
    bool dev = false;
    bool help = false;
};

// A bad command line: `what` is the one line to print.
struct CommandLineError {
    std::string what;
};

// Parses argv (without the program name). Returns the error instead of
// throwing so main() stays a straight line.
struct ParseResult {
    Options options;
    std::optional<CommandLineError> error;
};
ParseResult ParseCommandLine(const std::vector<std::string_view>& args);

// The text of --help.
std::string Usage();

}  // namespace forgefall
