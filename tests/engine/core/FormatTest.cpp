// Formatting as the game's texts use it, and the seeded random ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace engine::testing {
namespace {

TEST(Format, Table) {
    struct Case {
        // Floats print short, 0.1f as 0.1 rather than its longer binary value, and the sign of
        // negative zero is kept. A placeholder without an argument, {3} with just one given, stays
        // in the text as written.
        std::string got, want;
    } cases[] = {
        {Format("Stow - Commiting at frame {0}", 5), "Stow - Commiting at frame 5"},
        {Format("{1} then {0}", "a", "b"), "b then a"},
        {Format("{0} {0}", true), "True True"},
        {Format("{0}", 0.1f), "0.1"},
        {Format("{0}", 1.0f / 3), "0.33333334"},
        {Format("{0}", -0.0f), "-0"},
        {Format("{0}", 100.0f), "100"},
        {Format("{0}", std::numeric_limits<float>::infinity()), "Infinity"},
        {Format("{{literal}} {0}", 1), "{literal} 1"},
        {Format("missing {3}", 1), "missing {3}"},
        {Format("${0}", 18446744073709551615ull), "$18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Log, CaptureSeesTaggedLinesAboveTheMinimumLevel) {
    LogCapture capture;
    Log::Info("save", "Stow - data {0} loaded by {1}, success = {2}", 0, "Local", true);
    Log::Error("data", "broken");
    EXPECT_TRUE(capture.Contains("Stow - data 0 loaded by Local, success = True"));
    EXPECT_EQ(capture.CountAt(LogLevel::Error), 1u);
    // Lines are kept in the order they were logged, so the first is the Info line, with its tag
    // held apart from the text.
    EXPECT_EQ(capture.Lines().front().tag, "save");
}

TEST(Random, RangesStayInBoundsAndSeedsRepeat) {
    // Reseeds on each call, so a result depends on the seed alone and not on earlier draws. Each
    // of the 1000 rounds adds three numbers, mixing whole and fractional ranges in one sequence.
    auto draw = [](std::uint64_t seed) {
        Random::SetSeed(seed);
        std::vector<float> out;
        for (int i = 0; i < 1000; ++i) {
            // Can give 3, 4 or 5. The float ranges below may also reach their upper bound.
            int x = Random::Range(3, 6);
            EXPECT_GE(x, 3);
            EXPECT_LT(x, 6) << "integer max is exclusive";
            float f = Random::Range(0.5f, 1.5f);
            EXPECT_GE(f, 0.5f);
            EXPECT_LE(f, 1.5f);
            float v = Random::Value();
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            out.insert(out.end(), {float(x), f, v});
        }
        return out;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
    EXPECT_EQ(Random::Range(4, 4), 4) << "an empty range gives its min";
    std::set<int> seen;
    // A fixed seed makes the outcome the same on each run, so 200 draws over three values cannot
    // pass one time and fail the next.
    Random::SetSeed(1);
    for (int i = 0; i < 200; ++i) seen.insert(Random::Range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2})) << "every value of a small range comes up";
}

}  // namespace
}  // namespace engine::testing
