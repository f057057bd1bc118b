// The shipped levels as the bot's strategies measure them: `tools/level-report`
// plays every template with best, nobuy, singles, human and careless, and twenty
// levels in a row with best and human, once for the suite; each test holds
// one claim of the game's balance to those numbers, template by template.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Shell.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSource = FORGEFALL_SOURCE_DIR;

// The defaults mark a measurement that did not happen: code stays -1 unless the command exits
// normally, and data stays a null JSON value until a report has been parsed.
struct Report {
    int code = -1;
    std::string out;  // the printed table, for failure messages
    json data;
};

// Measuring is slow, so SetUpTestSuite runs the script once and the tests share its result through
// the static report pointer. They only read it, so they can run in any order or alone. Template
// rows and run levels are indexed from 0, so index 0 is level 1.
class LevelCurve : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps two test processes running at once out of each other's
        // files.
        const fs::path dir =
            fs::path(::testing::TempDir()) / ("forgefall-curve-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The string goes through a shell, so each path is quoted. Standard output and errors land
        // in one file, which becomes the message of failing tests.
        const std::string command =
            "python3 " + e2e::Quote((kSource / "tools/level-report").string()) +
            " --check --json " + e2e::Quote((dir / "report.json").string()) + " --program " +
            e2e::Quote(FORGEFALL_PROGRAM) + " --data-dir " +
            e2e::Quote((kSource / "data").string()) + " >" + e2e::Quote((dir / "out").string()) +
            " 2>&1";
        const int status = std::system(command.c_str());
        report = new Report;
        // The wait status holds an exit code only after a normal exit; otherwise -1 makes the
        // check for code 0 fail.
        report->code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        report->out = e2e::ReadFile(dir / "out");
        const std::string text = e2e::ReadFile(dir / "report.json");
        // Parsing empty text would throw here, before any test could print the script's output.
        // Skipping it leaves data null, which SetUp turns into a readable failure.
        if (!text.empty()) report->data = json::parse(text);
        fs::remove_all(dir);
    }
    static void TearDownTestSuite() {
        delete report;
        report = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the tests can index into the
    // report without checking it first.
    void SetUp() override {
        ASSERT_TRUE(report->data.is_object()) << "no measurements:\n" << report->out;
    }

    static const json& Templates() { return report->data["templates"]; }
    // Rounds of a style on a template; -1 when it did not win.
    static int Rounds(const json& row, const char* style) {
        return row[style].is_null() ? -1 : std::stoi(row[style]["rounds"].get<std::string>());
    }
    // One value per level of the run, in playing order. The report stores these numbers as text,
    // hence the conversion.
    static std::vector<double> Run(const char* style, const char* key) {
        std::vector<double> values;
        for (const json& level : report->data["runs"][style])
            values.push_back(std::stod(level[key].get<std::string>()));
        return values;
    }
    // Averages the half-open range from..to of 0-based indexes, so Mean(rounds, 1, 5) covers
    // levels 2 to 5. The range must not be empty, since its length is the divisor.
    static double Mean(const std::vector<double>& v, std::size_t from, std::size_t to) {
        return std::accumulate(v.begin() + static_cast<long>(from),
                               v.begin() + static_cast<long>(to), 0.0) /
               static_cast<double>(to - from);
    }

    static inline Report* report = nullptr;
};

TEST_F(LevelCurve, TheLevelReportFindsNoTemplateOffTheCurve) {
    EXPECT_EQ(report->code, 0) << report->out;
    EXPECT_TRUE(report->data["problems"].empty()) << report->out;
    EXPECT_GE(Templates().size(), 20u);
    EXPECT_GE(report->data["starting"].get<int>(), 12);
}

TEST_F(LevelCurve, OnlyTheBestPlayBuysAndEveryStrategyButSinglesWinsEveryTemplate) {
    int bought = 0;
    for (const json& row : Templates()) {
        SCOPED_TRACE(row["name"].get<std::string>());
        // A style that did not win gives -1 and fails the comparison. Singles is left out because
        // it may lose; only its purchases are checked below.
        for (const char* style : {"best", "nobuy", "human"})
            EXPECT_GT(Rounds(row, style), 0) << style;
        EXPECT_EQ(row["nobuyBought"], 0);
        EXPECT_EQ(row["singlesBought"], 0);
        bought += row["bestBought"].get<int>();
    }
    // The total must exceed one purchase per template on average: 20 templates need at least 21. A
    // single template may still go without any.
    EXPECT_GT(bought, static_cast<int>(Templates().size())) << "the best play spends its gold";
}

TEST_F(LevelCurve, FusingNeedsAtMostHalfTheRoundsOfSinglesOnEveryTemplate) {
    for (const json& row : Templates()) {
        SCOPED_TRACE(row["name"].get<std::string>());
        const int fused = Rounds(row, "nobuy"), singles = Rounds(row, "singles");
        if (singles < 0 || singles > 40) continue;  // singles cannot win within 40 rounds
        // Doubling the fused count avoids rounding from an integer division: 3 rounds fusing pass
        // against 6 of singles, but fail against 5.
        EXPECT_LE(2 * fused, singles)
            << "upgrade level 1: " << fused << " rounds fusing, " << singles << " singles";
    }
    // Level 1: whatever wins, the whole grid's fuse wins too, in one drop.
    EXPECT_EQ(Rounds(Templates()[0], "nobuy"), 1);
    EXPECT_EQ(Rounds(Templates()[0], "best"), 1);
}

TEST_F(LevelCurve, RoundsRiseOverTwentyLevelsAndUpgradesMatterFromLevelEight) {
    const std::vector<double> rounds = Run("best", "rounds");
    ASSERT_EQ(rounds.size(), 20u) << report->out;
    EXPECT_EQ(rounds[0], 1);
    // Indexes 10 to 19 are levels 11 to 20, compared with levels 2 to 5. Level 1 stays out because
    // its single round would lower the bar. An early mean of 2.5 rounds asks for a late mean of at
    // least 5.
    EXPECT_GE(Mean(rounds, 10, 20), 2 * Mean(rounds, 1, 5)) << report->out;
    // Whatever the rotation draws: each of its templates is twice levels 2-5.
    std::vector<double> early;
    // These come from the separate measurement of each template, not from the run of twenty, so
    // both sides of the comparison below are measured alike.
    for (std::size_t t = 1; t < 5; ++t) early.push_back(Rounds(Templates()[t], "best"));
    const auto starting = static_cast<std::size_t>(report->data["starting"].get<int>());
    for (std::size_t t = 0; t < Templates().size(); ++t) {
        const json& row = Templates()[t];
        SCOPED_TRACE(row["name"].get<std::string>());
        if (t >= starting) {
            EXPECT_GE(Rounds(row, "best"), 2 * Mean(early, 0, early.size()));
        }
        // Index 7 is level eight. The whole-number form asks for at least one and a half times the
        // rounds without buying: if the best play takes 4, nobuy must take 6 or more.
        if (t >= 7) {
            EXPECT_GE(2 * Rounds(row, "nobuy"), 3 * Rounds(row, "best")) << "without buying, with";
        }
    }
}

TEST_F(LevelCurve, APersonWinsLevelOneInThirtySecondsMostLevelsInOneMinuteAndNoneOverTwo) {
    const std::vector<double> seconds = Run("human", "seconds");
    ASSERT_EQ(seconds.size(), 20u) << report->out;
    for (const json& level : report->data["runs"]["human"]) EXPECT_EQ(level["result"], "won");
    EXPECT_LE(seconds[0], 30);
    // Leaving out the first two levels keeps 18 values, so the median is the mean of the sorted
    // indexes 8 and 9. Those indexes rely on the size of 20 asserted above and must change with
    // it.
    std::vector<double> middle(seconds.begin() + 2, seconds.end());
    std::sort(middle.begin(), middle.end());
    const double median = (middle[8] + middle[9]) / 2;
    EXPECT_GE(median, 40);
    EXPECT_LE(median, 80);
    // Unlike the median, this covers the whole run, the first two levels included.
    EXPECT_LE(*std::max_element(seconds.begin(), seconds.end()), 120);
    for (const json& row : Templates()) {
        SCOPED_TRACE(row["name"].get<std::string>());
        EXPECT_LE(std::stod(row["human"]["seconds"].get<std::string>()), 120);
    }
}

TEST_F(LevelCurve, ACarelessDragLosesNoEarlyLevelAndAtLeastAQuarterFromTheSixthOn) {
    int lost = 0, later = 0;
    for (std::size_t t = 0; t < Templates().size(); ++t) {
        const json& row = Templates()[t];
        SCOPED_TRACE(row["name"].get<std::string>());
        if (t < 5) {
            EXPECT_FALSE(row["carelessLost"].get<bool>()) << "no dynamite before the sixth level";
        } else {
            ++later;
            lost += row["carelessLost"].get<bool>() ? 1 : 0;
        }
    }
    // At least a quarter, without division: of 15 later templates 4 must be lost, since 4 * 3 = 12
    // falls short and 4 * 4 = 16 does not.
    EXPECT_GE(4 * lost, later) << lost << " of " << later;
}

TEST_F(LevelCurve, TheRotationNeverRepeatsATemplateWithinFiveLevels) {
    for (const char* style : {"best", "human"}) {
        const std::vector<double> templates = Run(style, "template");
        // Each level is compared with up to four before it, which makes any five in a row
        // distinct. The bound back <= i keeps the unsigned index from wrapping near the start, so
        // level 2 is compared with level 1 only.
        for (std::size_t i = 1; i < templates.size(); ++i)
            for (std::size_t back = 1; back <= 4 && back <= i; ++back)
                EXPECT_NE(templates[i], templates[i - back]) << style << ", level " << i + 1;
    }
}

}  // namespace
