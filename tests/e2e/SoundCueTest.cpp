// The cues of a whole level as the game gives them: the real game, headless
// on the null audio back end, played by the bot through level 1 of the
// shipped data, with the device's record read afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/audio/Audio.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = FORGEFALL_SOURCE_DIR;

// Runs the game in this process on the shipped data and a fresh save, and
// returns the audio device's record of the run.
std::vector<engine::PlayedSound> Play(std::vector<std::string> words) {
    const fs::path save = fs::path(::testing::TempDir()) / ("forgefall-cues-" + std::to_string(::getpid()));
    fs::remove_all(save);
    fs::create_directories(save);
    for (std::string more : {"--headless", "--save-dir", save.c_str(), "--data-dir"}) words.push_back(more);
    words.push_back((kSource / "data").string());
    std::vector<std::string_view> args(words.begin(), words.end());
    const forgefall::ParseResult parsed = forgefall::ParseCommandLine(args);
    EXPECT_FALSE(parsed.error.has_value());
    engine::Audio::Get().ClearPlayed();
    forgefall::RunExtras extras;
    extras.print = [](const std::string&) {};
    EXPECT_EQ(forgefall::Run(parsed.options, extras), 0);
    fs::remove_all(save);
    return engine::Audio::Get().played();
}

// The record as words: a sound's name, "melt" for a melt's start and
// "melt-stop" for its end.
std::vector<std::string> Words(const std::vector<engine::PlayedSound>& played) {
    std::vector<std::string> words;
    for (const auto& p : played) words.push_back(p.stop ? p.name + "-stop" : p.name);
    return words;
}

// Where `word` next stands at or after `from`; the end when nowhere.
std::size_t Next(const std::vector<std::string>& words, const std::string& word, std::size_t from) {
    return std::size_t(std::find(words.begin() + std::ptrdiff_t(std::min(from, words.size())), words.end(), word) -
                       words.begin());
}

TEST(SoundCues, AWonLevelGivesItsCuesInTheOrderOfPlay) {
    const std::vector<engine::PlayedSound> played = Play({"--autoplay", "--levels", "1", "--seed", "0"});
    const std::vector<std::string> words = Words(played);
    ASSERT_FALSE(words.empty());

    // The drag: every item a join a step higher than the one before, then the
    // release and the fused item landing on the column.
    std::size_t joins = 0;
    while (joins < words.size() && words[joins] == "join") ++joins;
    EXPECT_GE(joins, 2u) << "the bot's first drag takes several items";
    for (std::size_t i = 1; i < joins; ++i)
        EXPECT_GT(played[i].params.pitch, played[i - 1].params.pitch) << "join " << i;
    // Each heard from its side of the grid: the pans spread, within the width.
    float left = 1, right = -1;
    for (std::size_t i = 0; i < joins; ++i) {
        left = std::min(left, played[i].params.pan);
        right = std::max(right, played[i].params.pan);
    }
    EXPECT_LT(left, -0.05f);
    EXPECT_GT(right, 0.05f);
    EXPECT_LE(right - left, 1.0f) << "half a pan each way at the most";
    ASSERT_LT(joins + 1, words.size());
    EXPECT_EQ(words[joins], "release");
    EXPECT_EQ(words[joins + 1], "land");

    // The fall: blocks hit, logs broken, and every melt loop started is
    // stopped before the next one starts and before the finish.
    const std::size_t finish = Next(words, "finish", joins);
    ASSERT_LT(finish, words.size());
    EXPECT_LT(Next(words, "hit", joins), finish);
    EXPECT_LT(Next(words, "break", joins), finish);
    int melts = 0;
    bool melting = false;
    for (std::size_t i = joins; i < finish; ++i) {
        if (words[i] == "melt") {
            EXPECT_FALSE(melting) << "a second loop over the first at " << i;
            EXPECT_TRUE(played[i].loop);
            melting = true;
            ++melts;
        } else if (words[i] == "melt-stop") {
            EXPECT_TRUE(melting) << "a stop without a loop at " << i;
            melting = false;
        }
    }
    EXPECT_GE(melts, 1);
    EXPECT_FALSE(melting) << "the melt loop still runs at the finish";

    // The reward: the fanfare with the completed window, the claim, then the
    // reward counted down in ticks.
    const std::size_t complete = Next(words, "complete", finish);
    const std::size_t claim = Next(words, "claim", complete);
    ASSERT_LT(claim, words.size());
    const auto ticks = std::count(words.begin() + std::ptrdiff_t(claim), words.end(), "tick");
    EXPECT_GE(ticks, 5) << "the count is heard";
    for (const char* w : {"fail", "weapon_break", "blast"})
        EXPECT_EQ(std::count(words.begin(), words.end(), w), 0) << w << " in a level won at the first drag";
}

// The committed game-over replay: level 1 won, then rounds of level 2 lost
// until a drag over dynamite empties the grid.
TEST(SoundCues, ALostLevelBreaksItsWeaponsAndEndsOnTheBlastAndTheFail) {
    const std::vector<std::string> words =
        Words(Play({"--replay", (kSource / "docs/screenshots/replays/gameover.txt").string()}));
    const std::size_t fail = Next(words, "fail", 0);
    ASSERT_LT(fail, words.size());
    EXPECT_EQ(fail, words.size() - 1) << "nothing after the level is lost";
    EXPECT_EQ(words[fail - 1], "blast") << "the dynamite that emptied the grid";
    EXPECT_GE(std::count(words.begin(), words.end(), "weapon_break"), 3) << "one a lost round";
    EXPECT_GE(std::count(words.begin(), words.end(), "click"), 1) << "the claim of level 1 was a press";
    EXPECT_EQ(std::count(words.begin(), words.end(), "melt"), std::count(words.begin(), words.end(), "melt-stop"))
        << "every melt loop ends";
    // A weapon that breaks on the way into ice does not start the melt loop.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "melt") {
            EXPECT_NE(words[i - 1], "weapon_break") << i;
        }
    }
}

}  // namespace
