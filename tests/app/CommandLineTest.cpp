// The command line: every flag parses, and every mistake is one clear line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace forgefall {
namespace {

// Feeds argument lists to ParseCommandLine and checks the ParseResult, which holds either filled
// options or an error with its message. Parse lets a test write the arguments as a braced list;
// the views point at string literals, so they outlive the vector. One test sets many flags in a
// single valid line, one walks the styles of --autoplay, and the last goes through a table of bad
// lines and their exact messages.
ParseResult Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(CommandLine, ParsesEveryFlag) {
    // Both spellings are covered: a value as the next argument and, in --seconds=2.5, after an
    // equals sign. The seed is the largest 64-bit unsigned number, which a signed or
    // floating-point parse would not keep. The flags also have to agree with each other: --levels
    // needs --autoplay, --at-frame needs --screenshot, and frame 5 lies within the 60 frames.
    ParseResult r = Parse({"--headless", "--frames", "60", "--seconds=2.5", "--autoplay", "--levels", "10",
                           "--record", "in.rec", "--seed", "18446744073709551615", "--save-dir", "/tmp/s",
                           "--data-dir", "data", "--screenshot", "shot.png", "--at-frame", "5", "--dev", "--frame-times", "t.txt",
                           "--size", "1080x2400"});
    ASSERT_FALSE(r.error) << r.error->what;
    const Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 60);
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.levels, 10);
    EXPECT_EQ(o.recordFile, "in.rec");
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.saveDir, "/tmp/s");
    EXPECT_EQ(o.dataDir, "data");
    EXPECT_EQ(o.screenshotFile, "shot.png");
    EXPECT_EQ(o.atFrame, 5);
    EXPECT_EQ(o.frameTimesFile, "t.txt");
    EXPECT_TRUE(o.dev);
    EXPECT_EQ(o.width, 1080);
    EXPECT_EQ(o.height, 2400);
    EXPECT_FALSE(Parse({}).error) << "no arguments is the windowed game";
}

TEST(CommandLine, TheBotStyleIsNamedAfterAutoplayAndDefaultsToTheBestPlay) {
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{"--autoplay"}, "best"},          {{"--autoplay=best"}, "best"},   {{"--autoplay=nobuy"}, "nobuy"},
        {{"--autoplay=singles"}, "singles"}, {{"--autoplay=human"}, "human"}, {{"--autoplay=careless"}, "careless"},
    };
    // Since --autoplay may stand alone, its style comes only after an equals sign, and the bare
    // flag must give the same result as --autoplay=best.
    for (const auto& [args, style] : cases) {
        ParseResult r = Parse(args);
        ASSERT_FALSE(r.error) << r.error->what;
        EXPECT_TRUE(r.options.autoplay) << style;
        EXPECT_EQ(r.options.autoplayStyle, style);
    }
}

TEST(CommandLine, ErrorsNameTheFlagAndTheValue) {
    struct Case {
        std::vector<std::string_view> args;
        std::string message;
    };
    // The number cases sit at the edges of a parse. "12x" starts with a valid number, so the whole
    // text has to be used up; "-3" must not wrap round to a large unsigned seed;
    // 18446744073709551616 is one more than 64 bits hold. "nan" compares false with everything, so
    // a plain test for too large would let it pass. Other cases have values that are fine alone
    // but clash together, such as frame 9 with a run of 5 frames.
    const Case cases[] = {
        {{"--frames", "abc"},
         "--frames: expected a whole number from 1 to 10000000000, got \"abc\""},
        {{"--frames", "0"}, "--frames: expected a whole number from 1 to 10000000000, got \"0\""},
        {{"--frames", "12x"},
         "--frames: expected a whole number from 1 to 10000000000, got \"12x\""},
        {{"--frames"}, "--frames: missing its value"},
        {{"--seconds", "-1"},
         "--seconds: expected a positive number of seconds up to 100000000, got \"-1\""},
        {{"--seconds", "nan"},
         "--seconds: expected a positive number of seconds up to 100000000, got \"nan\""},
        {{"--seed", "-3"},
         "--seed: expected a whole number from 0 to 18446744073709551615, got \"-3\""},
        {{"--seed", "18446744073709551616"},
         "--seed: expected a whole number from 0 to 18446744073709551615, got "
         "\"18446744073709551616\""},
        {{"--fast"}, "unknown option \"--fast\" (see --help)"},
        {{"level1"}, "unknown option \"level1\" (see --help)"},
        {{"--headless=yes"}, "--headless: takes no value"},
        {{"--autoplay=fast"}, "--autoplay: expected best, nobuy, singles, human or careless, got \"fast\""},
        {{"--autoplay", "--autoplay=human"}, "--autoplay: given twice"},
        {{"--frames", "1", "--frames", "2"}, "--frames: given twice"},
        {{"--save-dir", ""}, "--save-dir: expected a file or folder name, got an empty one"},
        {{"--levels", "3"}, "--levels: only counts levels of --autoplay"},
        {{"--at-frame", "3"}, "--at-frame: needs --screenshot FILE"},
        {{"--record", "a", "--replay", "b"}, "--record and --replay: choose one"},
        {{"--screenshot", "s.png", "--at-frame", "9", "--frames", "5"},
         "--at-frame: frame 9 is never reached with --frames 5"},
        {{"--size", "1080"},
         "--size: expected WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"1080\""},
        {{"--size", "0x960"},
         "--size: expected WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"0x960\""},
        {{"--size", "540x960x2"},
         "--size: expected WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"540x960x2\""},
        {{"--size", "99999x960"},
         "--size: expected WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"99999x960\""},
        // Numbers a frame limit could overflow on.
        {{"--seconds", "1e300"},
         "--seconds: expected a positive number of seconds up to 100000000, got \"1e300\""},
        {{"--screenshot", "s.png", "--at-frame", "9223372036854775807"},
         "--at-frame: expected a whole number from 0 to 10000000000, got \"9223372036854775807\""},
        {{"--frames", "10000000001"},
         "--frames: expected a whole number from 1 to 10000000000, got \"10000000001\""},
    };
    for (const Case& c : cases) {
        ParseResult r = Parse(c.args);
        // The assertion ends the whole test when a bad line is accepted, because the checks below
        // read through r.error. The cases after it are then not tried.
        ASSERT_TRUE(r.error) << c.message;
        // The full text is compared, so a changed limit or a new autoplay style in a message has
        // to be changed in the table too.
        EXPECT_EQ(r.error->what, c.message);
        EXPECT_EQ(r.error->what.find('\n'), std::string::npos) << "one line";
    }
}

}  // namespace
}  // namespace forgefall
