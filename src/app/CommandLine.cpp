/*
 * Turns the argument list into filled-in options or a one-line error, without printing or exiting.
 * ParseCommandLine builds two tables that point straight into the result's options, one of value
 * parsers and one of plain switches. A single pass splits each flag from its value, refuses
 * repeats and lets the matching table entry store what it read. Rules that span several flags run
 * after the pass, so the order of flags does not matter to them.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Compat.h"

namespace forgefall {
namespace {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The whole text must be the number: "12" gives 12, while "12x" stops short of the end and gives
// nothing. A value too large for Int also gives nothing rather than wrapping, and from_chars takes
// neither leading spaces nor a plus sign.
template <class Int>
std::optional<Int> ParseInt(std::string_view text) {
    Int value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = engine::compat::from_chars(text.data(), end, value);
    // Infinity and NaN are refused here because the caller's range test would let NaN through:
    // both NaN <= 0 and NaN > kMaxSeconds are false.
    if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string Usage() {
    return "usage: forgefall [options]\n"
           "  (no options)          play in a window\n"
           "  --headless            no window; the null renderer (offscreen GL with --screenshot)\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop after S seconds of game time\n"
           "  --autoplay[=STYLE]    a bot plays with injected drags: best (the default), nobuy,\n"
           "                        singles, human or careless\n"
           "  --levels N            with --autoplay: stop after N finished levels\n"
           "  --record FILE         write the pointer input with frame numbers\n"
           "  --replay FILE         play recorded pointer input back\n"
           "  --seed N              seed of every random choice (default 0)\n"
           "  --save-dir DIR        folder of the save file (default: the preferences folder)\n"
           "  --data-dir DIR        folder of the game's data (default: data)\n"
           "  --screenshot FILE     write the frame given by --at-frame to FILE (PNG)\n"
           "  --at-frame N          frame of the screenshot (default 0)\n"
           "  --frame-times FILE    write each frame's number, CPU and present times (ms) and phase\n"
           "                        (with --headless: rendered offscreen on the fixed step)\n"
           "  --size WxH            screen size in pixels (default 540x960), to try other phones\n"
           "  --dev                 open the developer menu and the log console; only here do\n"
           "                        backquote/F1 (console) and Delete twice (clear saves) work\n"
           "  --help                show this text\n";
}

ParseResult ParseCommandLine(const std::vector<std::string_view>& args) {
    ParseResult result;
    Options& o = result.options;
    auto fail = [&](std::string what) {
        result.error = CommandLineError{std::move(what)};
        return result;
    };

    // Flags that take a value parse it here; the rest are switches.
    using ValueParser = std::function<std::optional<std::string>(std::string_view)>;
    // Makes a parser bound to one option. The inner lambda outlives this call, so min is copied,
    // while into refers to the caller's variable, which must live as long as the table does.
    auto count = [](std::optional<std::int64_t>& into, std::int64_t min) {
        return [&into, min](std::string_view v) -> std::optional<std::string> {
            auto n = ParseInt<std::int64_t>(v);
            if (!n || *n < min || *n > kMaxFrames)
                return "expected a whole number from " + std::to_string(min) + " to " +
                       std::to_string(kMaxFrames) + ", got " + Quote(v);
            into = *n;
            return std::nullopt;
        };
    };
    auto text = [](std::string& into) {
        return [&into](std::string_view v) -> std::optional<std::string> {
            if (v.empty()) return "expected a file or folder name, got an empty one";
            into = std::string(v);
            return std::nullopt;
        };
    };
    std::optional<std::int64_t> levels;
    const std::map<std::string_view, ValueParser, std::less<>> valued = {
        {"--frames", count(o.frames, 1)},
        {"--at-frame", count(o.atFrame, 0)},
        {"--levels", count(levels, 1)},
        {"--seconds",
         [&](std::string_view v) -> std::optional<std::string> {
             auto s = ParseSeconds(v);
             if (!s || *s <= 0 || *s > kMaxSeconds)
                 return "expected a positive number of seconds up to 100000000, got " + Quote(v);
             o.seconds = *s;
             return std::nullopt;
         }},
        {"--seed",
         [&](std::string_view v) -> std::optional<std::string> {
             auto n = ParseInt<std::uint64_t>(v);
             if (!n) return "expected a whole number from 0 to 18446744073709551615, got " + Quote(v);
             o.seed = *n;
             // Tells an explicit --seed 0 from the default, which is also 0.
             o.seedGiven = true;
             return std::nullopt;
         }},
        {"--record", text(o.recordFile)},
        {"--replay", text(o.replayFile)},
        {"--save-dir", text(o.saveDir)},
        {"--data-dir", text(o.dataDir)},
        {"--screenshot", text(o.screenshotFile)},
        {"--frame-times", text(o.frameTimesFile)},
        {"--size",
         [&](std::string_view v) -> std::optional<std::string> {
             // For 540x960 the x is at 3, giving 540 and 960. Without an x the first part is the
             // whole text and the height is empty, so the check below refuses it; 540x960x2 fails
             // because 960x2 is not a number.
             const std::size_t x = v.find('x');
             auto w = ParseInt<int>(v.substr(0, x));
             auto h = x == std::string_view::npos ? std::nullopt : ParseInt<int>(v.substr(x + 1));
             if (!w || !h || *w < kMinSide || *h < kMinSide || *w > kMaxSide || *h > kMaxSide)
                 return "expected WIDTHxHEIGHT in pixels, each from " + std::to_string(kMinSide) + " to " +
                        std::to_string(kMaxSide) + ", got " + Quote(v);
             o.width = *w;
             o.height = *h;
             o.sizeGiven = true;
             return std::nullopt;
         }},
    };
    const std::map<std::string_view, bool*, std::less<>> switches = {
        {"--headless", &o.headless}, {"--autoplay", &o.autoplay}, {"--dev", &o.dev},
        {"--help", &o.help},         {"-h", &o.help},
    };

    std::map<std::string_view, int, std::less<>> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        // Only the first = splits, so --record=a=b names the file a=b. Short flags are not split:
        // -h=1 is looked up whole and ends as an unknown option.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Counted after the split, so --frames 5 --frames=6 is a repeat too. -h and --help are
        // separate names here and may appear together.
        if (++seen[arg] > 1) return fail(std::string(arg) + ": given twice");
        // A bare --autoplay falls through to the switches and keeps the default style. Only the =
        // form picks one: in --autoplay human, the second word is refused as an unknown option.
        if (arg == "--autoplay" && inlineValue) {
            if (value != "best" && value != "nobuy" && value != "singles" && value != "human" && value != "careless")
                return fail("--autoplay: expected best, nobuy, singles, human or careless, got " + Quote(value));
            o.autoplay = true;
            o.autoplayStyle = std::string(value);
            continue;
        }
        if (auto s = switches.find(arg); s != switches.end()) {
            if (inlineValue) return fail(std::string(arg) + ": takes no value");
            *s->second = true;
            continue;
        }
        auto v = valued.find(arg);
        if (v == valued.end()) return fail("unknown option " + Quote(arg) + " (see --help)");
        if (!inlineValue) {
            if (i + 1 >= args.size()) return fail(std::string(arg) + ": missing its value");
            // The next argument is taken whatever it looks like: --record --dev records to a file
            // named --dev and does not switch dev on.
            value = args[++i];
        }
        if (auto problem = v->second(value)) return fail(std::string(arg) + ": " + *problem);
    }
    // Clamped before the cast, since the parser lets through up to kMaxFrames, which does not fit
    // an int; --levels 5000000 becomes 1000000.
    if (levels) o.levels = static_cast<int>(std::min<std::int64_t>(*levels, 1'000'000));

    // Help skips the checks of combinations, so --help --levels 3 is no error; a bad value found
    // in the loop still is.
    if (o.help) return result;
    if (o.levels && !o.autoplay) return fail("--levels: only counts levels of --autoplay");
    if (o.atFrame && o.screenshotFile.empty()) return fail("--at-frame: needs --screenshot FILE");
    if (!o.recordFile.empty() && !o.replayFile.empty()) return fail("--record and --replay: choose one");
    if (o.autoplay && !o.replayFile.empty()) return fail("--autoplay and --replay: choose one");
    // Frames count from 0, so --frames 10 ends with frame 9 and --at-frame 10 is refused. The
    // default frame 0 always passes, as --frames is at least 1.
    if (o.frames && !o.screenshotFile.empty() && o.atFrame.value_or(0) >= *o.frames)
        return fail("--at-frame: frame " + std::to_string(o.atFrame.value_or(0)) + " is never reached with --frames " +
                    std::to_string(*o.frames));
    return result;
}

}  // namespace forgefall
