// The game as a player's shell meets it: the real `forgefall` program, headless
// on real data (the shipped folder, and a small playable folder of our own),
// driven by the bot's injected drags or by a replayed recording, checked on
// what it prints and on the save file that `forgefall-stow dump` shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Shell.h"
#include "analytics/AnalyticsJournal.h"
#include "analytics/Collector.h"
#include "flow/LevelController.h"
#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Runner.h"
#include "economy/CurrencyController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/MergeQueueData.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using forgefall::Board;
using forgefall::BoardCell;

// These three paths lie in the source tree and are used by the tests side by side. A test that
// changes data works on a copy, through EditedFixture or its own fs::copy, and does not write
// here.
const fs::path kSource = FORGEFALL_SOURCE_DIR;
const fs::path kFixture = kSource / "tests/e2e/fixtures/playable";
const fs::path kShipped = kSource / "data";

// [SECTION] Running the programs

// A fresh folder of this test's own (ctest runs tests side by side).
fs::path Scratch(const std::string& what) {
    // This works only while a test is running, since the name is taken from the current test.
    // Calling it twice with the same word inside one test empties the folder of the first call:
    // loops use that to begin each case with a fresh save folder, while folders needed at the same
    // time must have different words.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + what;
    for (char& c : name)
        if (c == '/') c = '_';
    // Parameterized tests have slashes in their names, which would make nested folders, so they
    // were turned into underscores above.
    const fs::path dir = fs::path(::testing::TempDir()) / ("forgefall-e2e-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

using e2e::Quote;
using e2e::ReadFile;

// What one finished program left behind: its exit code, and its two output streams kept apart,
// since level lines go to stdout and messages to stderr.
struct Outcome {
    int code = -1;
    std::string out, err;
};

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args) {
    static int calls = 0;
    // The counter gives each run its own output folder, run1, run2 and so on. Without it, a second
    // run in the same test would wipe the first one's files.
    const fs::path dir = Scratch("run" + std::to_string(++calls));
    std::string command = Quote(program);
    // Arguments are quoted one by one, so spaces and shell characters in a path or a case name
    // reach the program unchanged.
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string());
    // std::system returns after the shell has ended, so both output files are complete when they
    // are read below.
    const int status = std::system(command.c_str());
    Outcome o;
    // Anything but a normal exit becomes -1, which matches none of the codes 0, 1 and 2 that the
    // tests expect.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadFile(dir / "out");
    o.err = ReadFile(dir / "err");
    return o;
}

Outcome Game(std::vector<std::string> args) { return RunProgram(FORGEFALL_PROGRAM, std::move(args)); }

// Runs the bot headless for a fixed number of levels on a fixed seed, which makes two calls with
// the same arguments comparable. The extra arguments go last, after the standard ones.
Outcome Autoplay(const fs::path& data, const fs::path& save, int levels, int seed, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--headless",  "--autoplay",   "--levels",     std::to_string(levels),
                                     "--seed",      std::to_string(seed), "--save-dir", save.string(),
                                     "--data-dir", data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return Game(args);
}

// One printed level line as its key=value pairs.
using Level = std::map<std::string, std::string>;

// Reads the level lines out of a program's stdout and skips other lines. For example "level=1
// result=won" becomes {level: 1, result: won}. A word without '=' is dropped, and a word is split
// at its first '=', so a value may contain another one.
std::vector<Level> Levels(const std::string& out) {
    std::vector<Level> levels;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("level=")) continue;
        Level level;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            if (auto eq = word.find('='); eq != std::string::npos) level[word.substr(0, eq)] = word.substr(eq + 1);
        levels.push_back(level);
    }
    return levels;
}

// A missing key or a value that is not a number throws, which fails the test instead of passing as
// 0.
int Int(const Level& level, const std::string& key) { return std::stoi(level.at(key)); }

// The save file's keys and values, as forgefall-stow dump prints them.
std::map<std::string, std::string> Save(const fs::path& dir) {
    // The real dump tool reads the save here, so the tests do not depend on the file's binary
    // form. It starts a program, and so uses up one of RunProgram's output folders.
    const Outcome dump = RunProgram(FORGEFALL_STOW_PROGRAM, {"dump", (dir / "main.stw").string()});
    EXPECT_EQ(dump.code, 0) << dump.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key, type, value;
        // The first two fields end at a tab and the third runs to the end of the line, so a tab
        // inside a value is kept. A line with fewer fields is passed over.
        if (std::getline(fields, key, '\t') && std::getline(fields, type, '\t') && std::getline(fields, value))
            values[key] = value;
    }
    return values;
}

// Prepares a save that holds nothing but the template index, so the run begins at that template
// with everything else unset. The folder must exist already. A failed ASSERT leaves this helper
// but not the calling test, which goes on.
void StartAtTemplate(const fs::path& save, int index) {
    const Outcome w = RunProgram(FORGEFALL_STOW_PROGRAM, {"write", (save / "main.stw").string(),
                                                           "currentLevelsIndex=int:" + std::to_string(index)});
    ASSERT_EQ(w.code, 0) << w.err;
}

// [SECTION] Data folders

json ReadJson(const fs::path& path) { return json::parse(ReadFile(path)); }

// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// a program started afterwards reads it.
void WriteJson(const fs::path& path, const json& j) { std::ofstream(path, std::ios::binary) << j.dump(1) << "\n"; }

// The generator of a data folder's scene, or nullptr when it has none.
const json* FindGenerator(const json& node) {
    // Searches depth first and returns the first object whose type matches. The pointer leads into
    // the given document, so it is good only as long as that document lives and is not changed.
    if (node.is_object()) {
        if (node.contains("type") && node["type"] == "LevelsGenerator") return &node;
        for (const auto& [key, value] : node.items())
            if (const json* g = FindGenerator(value)) return g;
    } else if (node.is_array()) {
        for (const json& value : node)
            if (const json* g = FindGenerator(value)) return g;
    }
    return nullptr;
}

// How many level templates the generator lists (starting ones first).
std::optional<int> TemplateCount(const fs::path& data) {
    // The document is kept in a variable because the generator pointer below points into it.
    const json scene = ReadJson(data / "scene.json");
    const json* generator = FindGenerator(scene);
    // No generator at all is told apart from a generator with empty lists: the first gives nullopt
    // and skips the tests, the second gives 0 and fails them.
    if (!generator) return std::nullopt;
    // A list that is absent counts as 0, so a scene with two starting templates and no random list
    // gives 2.
    auto size = [&](const char* key) { return generator->contains(key) ? static_cast<int>((*generator)[key].size()) : 0; };
    return size("startingLevelPrefabs") + size("randomLevelPrefabs");
}

// A copy of the playable folder, edited.
fs::path EditedFixture(const std::string& name, const std::function<void(const fs::path&)>& edit) {
    // The edit receives the path of the copy and changes files there. Two fixtures needed in one
    // test must have different names, or the second call deletes the first copy.
    const fs::path dir = Scratch(name) / "data";
    fs::copy(kFixture, dir, fs::copy_options::recursive);
    edit(dir);
    return dir;
}

// The playable folder with the dynamite level as its only level.
fs::path DynamiteFixture() {
    return EditedFixture("dynamite", [](const fs::path& dir) {
        json scene = ReadJson(dir / "scene.json");
        for (json& object : scene["objects"])
            for (json& component : object["components"])
                if (component["type"] == "LevelsGenerator") {
                    // The nested braces build a list with one object, [{"template": "Level D"}].
                    // json::array is spelled out so that the outer level stays a list.
                    component["startingLevelPrefabs"] = json::array({{{"template", "Level D"}}});
                    // With the random list left as it was, another template could still be chosen
                    // after the starting one.
                    component["randomLevelPrefabs"] = json::array();
                }
        WriteJson(dir / "scene.json", scene);
    });
}

// [SECTION] The bot wins

struct DataCase {
    // The name becomes the end of the generated test's name, where only letters, digits and
    // underscores are allowed.
    const char* name;
    fs::path dir;
};
// GoogleTest finds this function by the argument's type and prints the folder in messages in place
// of the raw bytes of the struct.
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.dir; }

class BotWins : public ::testing::TestWithParam<DataCase> {
protected:
    // Skipping in SetUp keeps the test body from running, so the bodies may use *count without
    // asking whether it is set.
    void SetUp() override {
        count = TemplateCount(GetParam().dir);
        if (!count) GTEST_SKIP() << (GetParam().dir / "scene.json") << " has no LevelsGenerator yet: no level to play";
    }
    std::optional<int> count;
};

// The curve itself (rounds rising level by level) is the level report's.
TEST_P(BotWins, EveryTemplateIsWonWithinTwentyRounds) {
    // A generator with empty lists would make the loop below run zero times and pass without
    // testing anything.
    ASSERT_GT(*count, 0);
    for (int t = 0; t < *count; ++t) {
        SCOPED_TRACE("template " + std::to_string(t));
        const fs::path save = Scratch("template" + std::to_string(t));
        // An empty save folder already begins at template 0, so that first round also covers a
        // start without a save file.
        if (t > 0) StartAtTemplate(save, t);
        const Outcome run = Autoplay(GetParam().dir, save, 1, 1);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<Level> levels = Levels(run.out);
        ASSERT_EQ(levels.size(), 1u) << run.out;
        // Confirms that the prepared index was used; without it the loop could win template 0
        // again and again and still pass.
        EXPECT_EQ(Int(levels[0], "template"), t);
        EXPECT_EQ(levels[0].at("result"), "won");
        EXPECT_LE(Int(levels[0], "rounds"), 20);
    }
}

TEST_P(BotWins, TenLevelsInARowAreWonAndSaved) {
    const fs::path save = Scratch("save");
    const Outcome run = Autoplay(GetParam().dir, save, 10, 1);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<Level> levels = Levels(run.out);
    ASSERT_EQ(levels.size(), 10u) << run.out;
    // The gems on a level line are the running total, not the reward of that level, so the value
    // has to rise strictly from line to line and the last one must equal the amount in the save.
    int gems = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("level line " + std::to_string(i));
        EXPECT_EQ(Int(levels[i], "level"), i + 1);
        EXPECT_EQ(levels[i].at("result"), "won");
        EXPECT_GT(Int(levels[i], "gems"), gems) << "every claim pays";
        EXPECT_GT(std::stod(levels[i].at("seconds")), 0);
        gems = Int(levels[i], "gems");
    }
    const auto saved = Save(save);
    // The save names the level to be played next: ten levels won from level 1 on give 11.
    EXPECT_EQ(saved.at("CurrentLevel"), "11");
    EXPECT_EQ(saved.at("GemsAmount"), std::to_string(gems));
}

// Makes each BotWins test run twice, with names ending in /Fixture and /Shipped. These slashes are
// the ones Scratch replaces.
INSTANTIATE_TEST_SUITE_P(Data, BotWins,
                         ::testing::Values(DataCase{"Fixture", kFixture}, DataCase{"Shipped", kShipped}),
                         [](const auto& param) { return std::string(param.param.name); });

// [SECTION] Progress across runs

TEST(GameRun, AWonAndClaimedLevelIsSavedAndTheNextRunResumesAtLevelTwoWithItsGems) {
    // Both runs must share this one folder, so the path is kept; asking Scratch for it again would
    // delete the progress of the first run.
    const fs::path save = Scratch("save");
    const Outcome first = Autoplay(kFixture, save, 1, 4);
    ASSERT_EQ(first.code, 0) << first.err;
    const std::vector<Level> won = Levels(first.out);
    ASSERT_EQ(won.size(), 1u) << first.out;
    EXPECT_EQ(won[0].at("level"), "1");
    EXPECT_EQ(won[0].at("result"), "won");
    const int gems = Int(won[0], "gems");
    EXPECT_GE(gems, 30) << "the fixture's level reward is 30 to 49 gems";
    EXPECT_LT(gems, 50);

    auto saved = Save(save);
    EXPECT_EQ(saved.at("CurrentLevel"), "2");
    // The index counts templates from 0 while CurrentLevel counts from 1, so after one win they
    // stand at 1 and 2.
    EXPECT_EQ(saved.at("currentLevelsIndex"), "1");
    EXPECT_EQ(saved.at("GemsAmount"), std::to_string(gems));
    EXPECT_EQ(saved.at("GoldAmount"), "0") << "gold starts again with every level";

    const Outcome second = Autoplay(kFixture, save, 1, 4);
    ASSERT_EQ(second.code, 0) << second.err;
    const std::vector<Level> next = Levels(second.out);
    ASSERT_EQ(next.size(), 1u) << second.out;
    EXPECT_EQ(next[0].at("level"), "2");
    EXPECT_EQ(next[0].at("template"), "1");
    // The second line carries the total of both rewards. As a reward is at least 30, a first total
    // of 42 requires 72 or more here.
    EXPECT_GE(Int(next[0], "gems"), gems + 30) << "the gems of the first run are kept and the second reward added";
    EXPECT_EQ(Save(save).at("CurrentLevel"), "3");
}

// [SECTION] A dynamite loss

// The bot in this process with a strategy of the test's own, on seed 3; its
// level lines go to `lines`. Returns the exit code.
int PlayInProcess(const fs::path& data, const fs::path& save, int levels,
                  forgefall::Strategy strategy, std::vector<std::string>& lines,
                  const fs::path& recording = {}) {
    // Calls the game's own Run with options filled in by hand, because a strategy is a C++
    // function and cannot be passed on a command line. seedGiven is set next to the seed, as no
    // command line is parsed that could do it.
    forgefall::Options o;
    o.headless = true;
    o.autoplay = true;
    o.levels = levels;
    o.seed = 3;
    o.seedGiven = true;
    o.saveDir = save.string();
    o.dataDir = data.string();
    o.recordFile = recording.string();
    forgefall::RunExtras extras;
    extras.strategy = std::move(strategy);
    // The callback holds a reference to the caller's vector. That works because Run returns before
    // this function does, and the vector outlives both.
    extras.print = [&](const std::string& line) { lines.push_back(line); };
    return forgefall::Run(o, extras);
}

// A reckless player: every item of the grid in one drag, ending on the
// dynamite when there is one, which throws the whole grid away.
std::vector<int> EverythingThenDynamite(const Board& board) {
    // Works in two parts. A depth-first walk first takes in the items connected to the first item
    // and returns to it; a breadth-first search then finds a way over those items to a dynamite
    // and adds it to the walk. With no items the drag is empty, and with no dynamite in reach the
    // walk is returned as it is.
    const auto n = board.cells.size();
    auto is = [&](int c, BoardCell::Kind kind) { return board.cells[static_cast<std::size_t>(c)].kind == kind; };
    int first = -1;
    // Takes the item with the lowest index as the start. Items cut off from it by gaps or
    // obstacles are not part of the drag.
    for (std::size_t c = 0; c < n && first < 0; ++c)
        if (is(static_cast<int>(c), BoardCell::Kind::Item)) first = static_cast<int>(c);
    if (first < 0) return {};
    // A walk over every item reachable from the first, stepping back over
    // cells already passed (harmless), so it ends where it began.
    std::vector<int> walk;
    // Marks the items the walk has passed. The search for the dynamite uses it again later, so
    // that its path steps on no new cell.
    std::vector<char> seen(n, 0);
    // A std::function is used because the lambda calls itself, which it does through this captured
    // variable.
    std::function<void(int)> visit = [&](int c) {
        seen[static_cast<std::size_t>(c)] = 1;
        walk.push_back(c);
        // After each branch the current cell is added again, so two entries in a row are always
        // neighbours. If item 0 has the neighbours 1 and 3, the walk is 0, 1, 0, 3, 0.
        for (int next : board.neighbours[static_cast<std::size_t>(c)])
            if (!seen[static_cast<std::size_t>(next)] && is(next, BoardCell::Kind::Item)) {
                visit(next);
                walk.push_back(c);
            }
    };
    visit(first);
    // Dynamites are tried in index order and the first one that can be reached ends the function.
    // One that no passed item touches leaves the walk unchanged.
    for (std::size_t d = 0; d < n; ++d) {
        if (!is(static_cast<int>(d), BoardCell::Kind::Dynamite)) continue;
        // The shortest way back over passed items to a neighbour of the dynamite.
        std::vector<int> from(n, -2);
        std::vector<int> queue = {first};
        // In this table -2 means not reached yet and -1 marks the start; any other value is the
        // cell one step nearer to the start.
        from[static_cast<std::size_t>(first)] = -1;
        // The queue grows while it is read, so the loop goes by index: an iterator could become
        // invalid when push_back moves the data.
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int c = queue[q];
            for (int next : board.neighbours[static_cast<std::size_t>(c)]) {
                // The dynamite is tested before the passed-item check below, because it is not an
                // item and would be rejected there.
                if (static_cast<std::size_t>(next) == d) {
                    std::vector<int> back;
                    // Follows the table from the cell beside the dynamite back to the start, so
                    // the path comes out in reverse. For the way 0, 1, 2 it holds 2, 1, 0.
                    for (int at = c; at != -1; at = from[static_cast<std::size_t>(at)]) back.push_back(at);
                    // Read backwards the path begins with the start cell, on which the walk
                    // already ends, hence the + 1. In the example 1 and 2 are added, then the
                    // dynamite. If the start itself touches the dynamite, nothing is added in
                    // between.
                    walk.insert(walk.end(), back.rbegin() + 1, back.rend());
                    walk.push_back(static_cast<int>(d));
                    return walk;
                }
                if (from[static_cast<std::size_t>(next)] == -2 && seen[static_cast<std::size_t>(next)]) {
                    from[static_cast<std::size_t>(next)] = c;
                    queue.push_back(next);
                }
            }
        }
    }
    return walk;
}

TEST(GameRun, DynamiteTouchedWithEveryItemInTheDragLosesTheLevelAndItsReplayLosesItToo) {
    const fs::path data = DynamiteFixture();
    const fs::path save = Scratch("save");
    const fs::path recording = Scratch("recording") / "dynamite.txt";
    std::vector<std::string> lines;
    // Played in this process for the sake of the strategy. The recording it leaves is then
    // replayed by the real program, which knows nothing of that strategy.
    ASSERT_EQ(PlayInProcess(data, save, 1, EverythingThenDynamite, lines, recording), 0);

    ASSERT_EQ(lines.size(), 1u);
    const std::vector<Level> lost = Levels(lines[0]);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].at("result"), "lost");
    EXPECT_EQ(lost[0].at("level"), "1");
    EXPECT_GE(Int(lost[0], "rounds"), 2) << "dynamite only comes with the first refill";
    EXPECT_EQ(lost[0].at("gems"), "0") << "a lost level pays nothing";
    EXPECT_EQ(Save(save).at("GemsAmount"), "0");

    // The replay gets an empty save folder, so it begins at level 1 as the recorded run did.
    // Reusing the first folder would start it from other progress.
    const Outcome replay = Game({"--headless", "--replay", recording.string(), "--save-dir",
                                 Scratch("replayed").string(), "--data-dir", data.string()});
    ASSERT_EQ(replay.code, 0) << replay.err;
    // The callback receives the line without its line break, while the program's stdout has one.
    EXPECT_EQ(replay.out, lines[0] + "\n");
}

// [SECTION] Replays

// On a screen of another size than the default, which the replay must take
// from the recording: its pointer positions are that screen's pixels.
TEST(GameRun, ARecordedBotRunReplaysToTheSameLevelsAndTheSameSave) {
    const fs::path recording = Scratch("recording") / "run.txt";
    const fs::path recorded = Scratch("recorded");
    const Outcome run = Autoplay(kFixture, recorded, 3, 2, {"--record", recording.string(), "--size", "600x1300"});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(Levels(run.out).size(), 3u) << run.out;
    const std::string text = ReadFile(recording);
    // The file must begin with the format line and the seed that was passed in. The message is cut
    // to 80 characters, since a recording can be very long.
    EXPECT_TRUE(text.starts_with("forgefall-input 1\nseed 2\n")) << text.substr(0, 80);
    EXPECT_NE(text.find("\nscreen 600 1300\n"), std::string::npos) << text.substr(0, 80);
    EXPECT_NE(text.find(" do claim\n"), std::string::npos) << "the bot's claims are in the recording";
    // The bot claims by tapping the button; its action line stands for the
    // tap, so the tap's own press is not stored as well (it would click twice).
    {
        std::istringstream in(text);
        std::vector<std::string> claimFrames, pressFrames;
        for (std::string line; std::getline(in, line);) {
            // A line's first word is its frame number. Both lists take it from the same file, so
            // comparing them as text is enough.
            const std::string frame = line.substr(0, line.find(' '));
            if (line.ends_with(" do claim")) claimFrames.push_back(frame);
            if (line.find(" button 0 down") != std::string::npos) pressFrames.push_back(frame);
        }
        for (const std::string& f : claimFrames)
            EXPECT_EQ(std::count(pressFrames.begin(), pressFrames.end(), f), 0) << "a press stored in claim frame " << f;
    }
    EXPECT_NE(text.find(" do upgrade-health\n"), std::string::npos) << "the bot spends the gold of its first round on health";

    const fs::path replayed = Scratch("replayed");
    // Neither seed nor size is passed here; both have to come from the header of the recording.
    const Outcome replay = Game({"--headless", "--replay", recording.string(), "--save-dir", replayed.string(),
                                 "--data-dir", kFixture.string()});
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.out, run.out);
    // Compares all dumped keys with their values, so a difference outside the level lines would
    // show up too.
    EXPECT_EQ(Save(replayed), Save(recorded));
}

TEST(GameRun, AHumanPacedLevelReplaysToTheSameLineAtItsSlowerPace) {
    const fs::path recording = Scratch("recording") / "run.txt";
    const fs::path recorded = Scratch("recorded");
    const Outcome run = Game({"--headless", "--autoplay=human", "--levels", "1", "--seed", "1", "--save-dir",
                              recorded.string(), "--data-dir", kShipped.string(), "--record", recording.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<Level> levels = Levels(run.out);
    ASSERT_EQ(levels.size(), 1u) << run.out;
    EXPECT_EQ(levels[0].at("result"), "won");
    // The same data, seed and level count as the human-paced run, so that the pace is the one
    // thing that differs between them.
    const Outcome fast = Autoplay(kShipped, Scratch("fast"), 1, 1);
    ASSERT_EQ(Levels(fast.out).size(), 1u) << fast.out;
    // Same play, at a person's pace: the waits and the slower trace add seconds.
    EXPECT_EQ(levels[0].at("rounds"), Levels(fast.out)[0].at("rounds"));
    // The margin is a full second of play time: if the fast run took 20 seconds, this one must
    // take more than 21.
    EXPECT_GT(std::stod(levels[0].at("seconds")), std::stod(Levels(fast.out)[0].at("seconds")) + 1);

    const Outcome replay = Game({"--headless", "--replay", recording.string(), "--save-dir",
                                 Scratch("replayed").string(), "--data-dir", kShipped.string()});
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.out, run.out);
}

TEST(GameRun, AReplayWithoutItsDragsDoesNotWin) {
    // The drags are what wins: the same recording without its pointer input
    // leaves the first level unfinished, and its claim is refused.
    const fs::path recording = Scratch("recording") / "run.txt";
    ASSERT_EQ(Autoplay(kFixture, Scratch("recorded"), 1, 2, {"--record", recording.string()}).code, 0);
    // Drops the pointer's moves and button events and keeps the rest: the header, the recorded
    // actions and the end line. The replay is therefore still well formed and runs to its recorded
    // end.
    std::istringstream lines(ReadFile(recording));
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" move ") == std::string::npos && line.find(" button ") == std::string::npos) kept += line + "\n";
    const fs::path stripped = Scratch("stripped") / "run.txt";
    std::ofstream(stripped, std::ios::binary) << kept;

    const Outcome replay = Game({"--headless", "--replay", stripped.string(), "--save-dir",
                                 Scratch("replayed").string(), "--data-dir", kFixture.string()});
    // Refused actions are reported on stderr but do not change the exit code. What shows that no
    // level was finished is the empty stdout.
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.out, "");
    EXPECT_NE(replay.err.find("recorded actions were refused"), std::string::npos) << replay.err;
}

// [SECTION] Live editing of the data

TEST(GameRun, InADevelopmentRunAnEditedLevelIsBuiltAgainInPlaceAndABrokenEditKeepsTheLastGoodOne) {
    // The test overwrites a level file while the game runs, so it needs its own copy of the
    // shipped data.
    const fs::path data = Scratch("data") / "data";
    fs::copy(kShipped, data, fs::copy_options::recursive);
    const fs::path level01 = data / "templates/levels/level01.json";
    const std::string original = ReadFile(level01);
    json edited = json::parse(original);
    json* income = nullptr;
    // The child is looked up by name, so its place in the level may change. Below that, the first
    // component is taken to be the one with the income step.
    for (json& child : edited["templates"][0]["children"])
        if (child["name"] == "MergeData") income = &child["components"][0]["incomeStep"]["valueRange"]["min"];
    // If the name is not found the pointer stays null, and writing through it would crash the test
    // program.
    ASSERT_NE(income, nullptr);
    *income = 9;

    forgefall::Options o;
    o.headless = true;
    o.dev = true;
    // The scripted steps happen at frames 20, 23 and 26; 60 frames leave room for them and then
    // end the run.
    o.frames = 60;
    o.saveDir = Scratch("save").string();
    o.dataDir = data.string();
    // Created before Run so that it catches the lines logged during the run, which are counted
    // afterwards.
    engine::LogCapture log;
    ::Level* first = nullptr;
    ::Level* rebuilt = nullptr;
    std::uint64_t gold = 0;
    forgefall::RunExtras extras;
    // A small script keyed to the frame number. Frame 20 edits the file and presses F5, frame 23
    // checks the new level and then breaks the file, frame 26 checks that nothing changed. The
    // three frames between steps give the reload time to happen. A failed ASSERT in here leaves
    // the callback for that frame, not the test.
    extras.everyFrame = [&](engine::Scene& scene) {
        const std::int64_t frame = engine::Time::frameCount();
        ::Level* live = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
        auto& devices = scene.Service<engine::InputDevices>();
        if (frame == 20) {
            first = live;
            ASSERT_NE(first, nullptr);
            // Gold is added so that a reset wallet could be told from a kept one. The amount is
            // then read back instead of assumed to be 77, as the level may have paid some already.
            CurrencyController::Instance->IncreaseGold(77);
            gold = CurrencyController::Instance->GoldAmount();
            // The temporary stream closes the file at the end of the statement, so the complete
            // text is on disk before F5 is pressed.
            std::ofstream(level01, std::ios::binary) << edited.dump(1);
            devices.InjectKey(engine::KeyCode::F5, true);
        } else if (frame == 23) {
            devices.InjectKey(engine::KeyCode::F5, false);
            rebuilt = live;
            ASSERT_NE(rebuilt, nullptr);
            // The old pointer is only compared, not followed, because the level it named has been
            // replaced.
            EXPECT_NE(rebuilt, first) << "the level is built again";
            EXPECT_EQ(rebuilt->MergeQueueData()->incomeStep.valueRange.min, 9) << "from the edited file";
            EXPECT_EQ(CurrencyController::Instance->GoldAmount(), gold) << "the wallet is kept";
            // rfind with position 0 tests whether the name starts with Level01; whatever follows
            // is ignored.
            EXPECT_EQ(rebuilt->gameObject().name.rfind("Level01", 0), 0u);
            // The text stops in the middle of a list, so it is not valid JSON and cannot be
            // loaded.
            std::ofstream(level01, std::ios::binary) << R"({"templates": [{"name": "Level01", "components": [)";
            devices.InjectKey(engine::KeyCode::F5, true);
        } else if (frame == 26) {
            devices.InjectKey(engine::KeyCode::F5, false);
            EXPECT_EQ(live, rebuilt) << "a broken edit keeps the last good level";
            EXPECT_EQ(CurrencyController::Instance->GoldAmount(), gold);
        }
    };
    ASSERT_EQ(forgefall::Run(o, extras), 0);
    // Still null if the run never came to frame 23, in which case the checks inside the callback
    // would have been passed over silently.
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(log.Count("reloaded; level 1 built again"), 1u);
    // The broken file's one line names the file; the game said it goes on.
    std::size_t refusals = 0;
    for (const engine::LogLine& line : log.Lines())
        if (line.text.find("level01.json") != std::string::npos &&
            line.text.find("the level goes on with the last good data") != std::string::npos) {
            ++refusals;
            // The message is one log entry and must also be one line, without a parser's
            // multi-line text inside it.
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
        }
    EXPECT_EQ(refusals, 1u);
}

// [SECTION] Refusals

struct Refusal {
    const char* what;
    std::vector<std::string> args;
    std::string message;  // part of the one line on stderr
};

TEST(GameRun, RequestsThatCannotBeServedAreRefusedWithOneLine) {
    // The folder exists and the file in it does not.
    const fs::path missing = Scratch("missing") / "none.txt";
    // Here the parent folder is missing, so the file cannot be created, whichever user runs the
    // test.
    const fs::path unwritable = Scratch("unwritable") / "no-such-folder" / "run.txt";
    const std::vector<Refusal> cases = {
        {"a headless bot with no end", {"--headless", "--autoplay"}, "--headless --autoplay: needs --levels N"},
        {"a bot style that does not exist", {"--headless", "--autoplay=lucky", "--levels", "1"},
         "--autoplay: expected best, nobuy, singles, human or careless, got \"lucky\""},
        {"a missing recording", {"--headless", "--replay", missing.string()}, missing.string() + ": cannot open"},
        {"a recording that cannot be written",
         {"--headless", "--frames", "1", "--record", unwritable.string()},
         "--record: cannot write " + unwritable.string()},
        {"frame times that cannot be written",
         {"--headless", "--frames", "1", "--frame-times", unwritable.string()},
         "--frame-times: cannot write " + unwritable.string()},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        // Valid data and an empty save folder are added to each case, which leaves the argument
        // under test as the one reason to refuse.
        args.insert(args.end(), {"--data-dir", kFixture.string(), "--save-dir", Scratch("save").string()});
        const Outcome run = Game(args);
        // In these tests 2 stands for a request or data refused at the start, and 1 for a run that
        // began and then failed.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// One line a frame, every frame once and in order, its times readable, and
// the phases of a won level in the order a player sees them.
TEST(GameRun, FrameTimesHaveALineForEveryFrameAndThePhasesOfAWonLevelInOrder) {
    const fs::path dir = Scratch("times");
    const fs::path file = dir / "frames.txt";
    const Outcome run = Autoplay(kFixture, dir / "save", 1, 0, {"--frame-times", file.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream lines(ReadFile(file));
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "# forgefall frame times: frame cpu_ms present_ms phase");
    long expected = 0;
    std::vector<std::string> phases;
    // The counter goes up once per line in the loop header. Inside the loop it is the frame number
    // that must come next, beginning at 0, and after the loop it is the number of lines.
    for (std::string line; std::getline(lines, line); ++expected) {
        std::istringstream fields(line);
        long frame = -1;
        double cpu = -1, present = -1;
        std::string phase, rest;
        ASSERT_TRUE(fields >> frame >> cpu >> present >> phase) << line;
        // Trying to read a fifth word has to fail, so extra columns are noticed as well as missing
        // ones.
        EXPECT_FALSE(fields >> rest) << line;
        ASSERT_EQ(frame, expected) << line;
        EXPECT_GE(cpu, 0) << line;
        EXPECT_GT(present, 0) << line;
        EXPECT_TRUE(phase == "grid" || phase == "fall" || phase == "finish") << line;
        // A phase is stored only when it differs from the one before: grid, grid, fall, fall,
        // finish becomes grid, fall, finish.
        if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    }
    long ran = -1;
    // stol stops at the first character that is not a digit, so "ran 812 frames" gives 812.
    // Without such a line the value stays -1 and the comparison below fails.
    if (auto at = run.err.find("ran "); at != std::string::npos) ran = std::stol(run.err.substr(at + 4));
    EXPECT_EQ(expected, ran) << "one line for every frame the run reports";
    // The bot stops once the next level has begun, so a grid may follow.
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), "grid");
    const auto fall = std::find(phases.begin(), phases.end(), "fall");
    EXPECT_NE(fall, phases.end());
    // The search begins at the fall instead of at the front, which is what tests the order. If
    // there was no fall it searches an empty range and fails too.
    EXPECT_NE(std::find(fall, phases.end(), "finish"), phases.end()) << "the finish after a fall";
}

TEST(GameRun, AReplayWithAnotherSeedOrScreenThanItsRecordingIsRefused) {
    const fs::path recording = Scratch("recording") / "run.txt";
    // Recorded with seed 2 and no --size, so the recording carries the default screen of 540x960
    // that the second message names.
    ASSERT_EQ(Autoplay(kFixture, Scratch("recorded"), 1, 2, {"--record", recording.string()}).code, 0);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--seed", "5"}, "recorded with --seed 2, not 5"},
        {{"--size", "600x1300"}, "recorded on a 540x960 screen, not 600x1300"},
    };
    for (const auto& [extra, message] : cases) {
        // Each case repeats the valid replay command and adds one contradicting option.
        std::vector<std::string> args = {"--headless", "--replay", recording.string(), "--save-dir",
                                         Scratch("replayed").string(), "--data-dir", kFixture.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome run = Game(args);
        EXPECT_EQ(run.code, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

TEST(GameRun, DataWithoutTheGamesSingletonsOrWithTwoOfOneIsRefused) {
    // The scene has one object without components, so the first required singleton is already
    // missing. Here the whole of stderr is compared, which also shows that nothing else was
    // printed.
    const fs::path empty = Scratch("data");
    std::ofstream(empty / "scene.json") << R"({"objects": [{"name": "Empty"}]})";
    const Outcome run = Autoplay(empty, Scratch("save"), 1, 1);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "forgefall: " + (empty / "scene.json").string() +
                           ": the scene needs exactly one StowInitializer component, and has 0\n");
    // With 0 copies the component is taken out of the scene. With 2 it stays where it is and is
    // added a second time in an object of its own.
    struct Case {
        const char* type;
        int copies;
    };
    const Case cases[] = {{"StowInitializer", 0}, {"StowPuller", 0},      {"GameManager", 0},
                          {"LevelController", 0}, {"LevelController", 2}, {"PlayerController", 0},
                          {"InputController", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " x" + std::to_string(c.copies));
        const fs::path data = EditedFixture(
            std::string("singleton-") + c.type + std::to_string(c.copies),
            [&](const fs::path& dir) {
                json scene = ReadJson(dir / "scene.json");
                json copy;
                // Rebuilds the component list of each object. A component of the wanted type is
                // remembered in `copy` and is left out of the new list only when the case asks for
                // 0 copies; the others are kept.
                for (json& object : scene["objects"]) {
                    json kept = json::array();
                    for (const json& component : object.value("components", json::array())) {
                        if (component.value("type", "") == c.type)
                            copy = {{"name", "Second"}, {"components", {component}}};
                        if (component.value("type", "") != c.type || c.copies > 0)
                            kept.push_back(component);
                    }
                    object["components"] = kept;
                }
                // If the fixture did not contain the type, a case with 0 copies would change
                // nothing and test nothing. The ASSERT leaves the lambda before the file is
                // written.
                ASSERT_FALSE(copy.is_null()) << "the fixture has no " << c.type;
                if (c.copies == 2) scene["objects"].push_back(copy);
                std::ofstream(dir / "scene.json") << scene.dump(2);
            });
        const Outcome refused = Game({"--headless", "--frames", "1", "--data-dir", data.string(),
                                      "--save-dir", Scratch("save").string()});
        EXPECT_EQ(refused.code, 2) << refused.err;
        // Components that missed their partner may have warned while waking; the
        // refusal is the last line.
        const std::string line = "forgefall: " + (data / "scene.json").string() +
                                 ": the scene needs exactly one " + c.type + " component, and has " +
                                 std::to_string(c.copies) + "\n";
        EXPECT_TRUE(refused.err.ends_with(line)) << refused.err;
    }
}

TEST(GameRun, TheBotGivesUpWithAReasonWhenItsDragsNeverReachTheItems) {
    // The player casts on layer 9; the fixture's items are on layer 8.
    const fs::path data = EditedFixture("blind", [](const fs::path& dir) {
        json scene = ReadJson(dir / "scene.json");
        // 512 is 1 << 9, the mask for layer 9 alone; layer 8 would be 256. The object is picked by
        // its position, so reordering the fixture's scene means changing this index.
        scene["objects"][5]["components"][0]["mergeablesLayer"] = 512;
        WriteJson(dir / "scene.json", scene);
    });
    const Outcome run = Autoplay(data, Scratch("save"), 1, 1);
    // The data is valid and the game starts, so this is a failed run with code 1 and not a refusal
    // with code 2.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--autoplay: stuck: 5 drags in a row on level 1 merged nothing"), std::string::npos)
        << run.err;
}

// [SECTION] Broken data

struct Breakage {
    // One fault put into a good data file: which file, how to change it, and where and how the
    // message must name it. The path is relative to the data folder.
    const char* what;
    const char* file;
    std::function<void(json&)> edit;
    std::string pointer;
    std::string problem;  // part of the message after the pointer
};

TEST(GameRun, ABrokenDataFileRefusesToStartNamingTheFileAndTheJsonPath) {
    // The expected pointers repeat the indexes used by the edits, so both have to be changed
    // together when the fixture changes. In the last case the pointer names the list entry, not
    // the template field inside it.
    const std::vector<Breakage> cases = {
        {"a block's damage of the wrong kind", "templates/items.json",
         [](json& j) { j["templates"][3]["components"][1]["damage"] = "lots"; }, "/templates/3/components/1/damage",
         "expected a number"},
        {"a level's grid naming nothing", "templates/level-a.json",
         [](json& j) { j["templates"][0]["components"][0]["gridItems"] = "Level A/Nowhere"; },
         "/templates/0/components/0/gridItems", "Level A/Nowhere"},
        {"an unknown field on a controller", "scene.json",
         [](json& j) { j["objects"][2]["components"][0]["delay"] = 1; }, "/objects/2/components/0/delay", "delay"},
        {"a level list naming a missing template", "scene.json",
         [](json& j) { j["objects"][3]["components"][0]["startingLevelPrefabs"][1]["template"] = "Level Z"; },
         "/objects/3/components/0/startingLevelPrefabs/1", "Level Z"},
    };
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the first element is the index of the case, which gives the folders
        // broken0, broken1 and so on. This relies on `c` being a reference into the vector.
        const fs::path data = EditedFixture(std::string("broken") + std::to_string(&c - cases.data()), [&](const fs::path& dir) {
            json j = ReadJson(dir / c.file);
            c.edit(j);
            WriteJson(dir / c.file, j);
        });
        const Outcome run = Autoplay(data, Scratch("save"), 1, 1);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        const std::string where = "forgefall: " + (data / c.file).string() + ": " + c.pointer + ": ";
        // The message must begin with the program, the file and the pointer in this order. What
        // follows is checked just for the part that names the problem.
        EXPECT_TRUE(run.err.starts_with(where)) << run.err << "\nexpected it to start with " << where;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    }
}

// [SECTION] Disk faults

// The last line the program wrote to stderr.
std::string LastLine(const std::string& err) {
    // Works on a copy from which the line breaks at the end are removed, since otherwise the last
    // line would be empty: "a\nb\n" gives "b". Text without a line break is returned whole, and
    // empty text stays empty.
    std::string text = err;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    auto nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

TEST(GameRun, ASaveThatCannotBeWrittenOrReadIsLeftAsItIsAndTheExitSaysSo) {
    // Permissions do not stop root, so the game then runs as nobody.
    const bool root = ::geteuid() == 0;
    // Root could read and write in spite of the permissions set below, so without a way to give up
    // root the test would check nothing and is skipped.
    if (root && std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP()
            << "running as root without setpriv: cannot run the game as an unprivileged user";
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"a read-only folder", [](const fs::path& dir) { fs::permissions(dir, fs::perms(0555)); },
         "Permission denied"},
        {"a file without read permission",
         [](const fs::path& dir) {
             // The file loses its read permission while the folder is opened to everyone, so the
             // unprivileged user gets as far as the file and the error is about the file itself.
             fs::permissions(dir / "main.stw", fs::perms::owner_write);
             fs::permissions(dir, fs::perms(0777));
         },
         "main.stw can't be read (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = Scratch("save");
        const Outcome w = RunProgram(
            FORGEFALL_STOW_PROGRAM,
            {"write", (dir / "main.stw").string(), "CurrentLevel=int:7", "GemsAmount=ulong:90"});
        ASSERT_EQ(w.code, 0) << w.err;
        // Read before the permissions are changed, because afterwards the test's own user may not
        // be able to read the file either.
        const std::string before = ReadFile(dir / "main.stw");
        c.arrange(dir);
        // The program stands first in the list so that setpriv and its options can be put in front
        // of it. The call below then runs whatever is at the front with the rest as its arguments.
        std::vector<std::string> args = {FORGEFALL_PROGRAM, "--headless", "--autoplay",
                                         "--levels",        "2",          "--save-dir",
                                         dir.string(),      "--data-dir", kShipped.string()};
        if (root)
            args.insert(args.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        const Outcome run =
            RunProgram(args.front(), std::vector<std::string>(args.begin() + 1, args.end()));
        // The permissions are put back before the checks, which read the save, and before the next
        // case, whose Scratch call has to delete this folder.
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(dir / "main.stw", fs::perms(0644));
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_EQ(LastLine(run.err),
                  std::string("forgefall: the latest progress was not saved: ") + c.reason);
        EXPECT_EQ(ReadFile(dir / "main.stw"), before);
        // Still the level written at the start, although the bot was asked to play two levels in
        // between.
        EXPECT_EQ(Save(dir).at("CurrentLevel"), "7");
        // A file that cannot be read is not the same as a damaged one, so it must not have been
        // set aside under a name that says corrupt.
        for (auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    }
}

TEST(GameRun, AFolderInPlaceOfTheSaveIsLeftAloneAndASaveDirThatIsAFileIsRefused) {
    const fs::path dir = Scratch("save");
    // A folder takes the place of the save file, so neither reading nor replacing it as a file can
    // work.
    fs::create_directory(dir / "main.stw");
    const Outcome run = Autoplay(kShipped, dir, 1, 0);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(LastLine(run.err),
              "forgefall: the latest progress was not saved: main.stw can't be read (not a file)");
    EXPECT_TRUE(fs::is_directory(dir / "main.stw"));

    const fs::path file = dir / "plain-file";
    std::ofstream(file) << "x";
    // The folder given for saves is itself a plain file. That is refused at the start with code 2,
    // while the run above played and ended with code 1.
    const Outcome refused = Game({"--headless", "--frames", "1", "--save-dir", file.string()});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err, "forgefall: --save-dir: " + file.string() + " is not a folder\n");
}

// Faults that only show once the scene exists (a level template's grid and
// ladder, materials, obstacles, rewards) are named in the file the faulty
// component came from, a level template's own among them, at the field's pointer, and
// before any component has run.
TEST(GameRun, FaultsSeenOnceTheSceneExistsNameTheirFileAndPointer) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(json&)> edit;
        std::string message;
    };
    // The faults are split by the data they need: this list and `fixture` change the playable
    // folder, `shipped` changes a copy of the shipped one. The range 9 to 1 in the first case is
    // upside down, so no level number lies in it.
    const Case cases[] = {
        {"a ladder entry that covers no level", "templates/items.json",
         [](json& t) {
             t["templates"][6]["components"][0]["ranges"][1]["levelsRange"] = {{"min", 9},
                                                                               {"max", 1}};
         },
         "/templates/6/components/0/ranges/1/levelsRange: min 9 is above max 1, so the entry "
         "covers no level"},
        {"a level without columns", "templates/level-a.json",
         [](json& t) { t["templates"][0]["components"][0]["gridColumns"] = nullptr; },
         "/templates/0/components/0/gridColumns: missing; a level needs at least one column"},
    };
    // On a copy of the shipped data, whose levels have columns and renderers.
    const Case shipped[] = {
        {"an unknown material", "templates/levels/level01.json",
         [](json& t) {
             t["templates"][0]["children"][0]["components"][0]["material"] = "Unobtainium";
         },
         "/templates/0/children/0/components/0/material: unknown material \"Unobtainium\"; a "
         "MaterialCatalog must define it"},
        {"every column empty", "templates/levels/level01.json",
         [](json& t) {
             // The columns stay in the list and lose their children, so this is a level with
             // columns but without blocks, unlike the case above whose column list is null.
             for (json& column : t["templates"][0]["children"][4]["children"])
                 column["children"] = json::array();
         },
         "/templates/0/components/0/gridColumns: every column is empty; a level needs a block to "
         "fall through"},
    };
    const Case fixture[] = {
        {"an axe as an obstacle", "templates/items.json",
         [](json& t) {
             t["templates"][6]["components"][0]["obstacles"][0] = {{"template", "Sword"}};
         },
         "/templates/6/components/0/obstacles/0: template \"Sword\" has no Obstacle component, so "
         "it cannot stand in a cell"},
        {"a negative reward", "scene.json",
         [](json& t) {
             t["objects"][4]["components"][0]["levelReward"] = {{"min", -1}, {"max", 5}};
         },
         "/objects/4/components/0/levelReward: min is -1; an amount cannot be negative"},
    };
    // Joins the three lists by pointer, with a flag for the data folder to copy. The arrays stay
    // in place for the whole test, so the pointers remain good.
    std::vector<std::pair<const Case*, bool>> all;
    for (const Case& c : cases) all.emplace_back(&c, false);
    for (const Case& c : fixture) all.emplace_back(&c, false);
    for (const Case& c : shipped) all.emplace_back(&c, true);
    for (auto [cp, onShipped] : all) {
        const Case& c = *cp;
        SCOPED_TRACE(c.what);
        // Holds the current case by reference and is used within the same pass of the loop, for
        // either kind of folder.
        auto edit = [&](const fs::path& dir) {
            json t = ReadJson(dir / c.file);
            c.edit(t);
            std::ofstream(dir / c.file) << t.dump(2);
        };
        fs::path data;
        if (onShipped) {
            data = Scratch(std::string("shipped-") + c.what) / "data";
            fs::copy(kShipped, data, fs::copy_options::recursive);
            edit(data);
        } else {
            data = EditedFixture(std::string("template-") + c.what, edit);
        }
        const fs::path save = Scratch("save");
        const Outcome run = Game({"--headless", "--frames", "1", "--data-dir", data.string(),
                                  "--save-dir", save.string()});
        EXPECT_EQ(run.code, 2);
        // The path is put into normal form with forward slashes, as the message prints it. The
        // whole of stderr is compared, so a warning from a component that had already run would
        // fail the test.
        EXPECT_EQ(run.err, "forgefall: " + (data / c.file).lexically_normal().generic_string() +
                               ": " + c.message + "\n");
        // Refused before anything woke: no save, no analytics line, no file at all.
        EXPECT_TRUE(!fs::exists(save) || fs::is_empty(save)) << "a refused start ran the game's components";
    }
}

// [SECTION] Analytics

// A journal line's event in short: "activation", "start Level1", ...
struct Event {
    // seq numbers the lines of a journal, session differs from run to run, and install stays the
    // same for one save folder.
    std::int64_t seq;
    std::string session, install, what;
};
std::vector<Event> Journal(const fs::path& save) {
    std::vector<Event> events;
    std::istringstream in(ReadFile(save / "analytics.jsonl"));
    for (std::string line; std::getline(in, line);) {
        // Parsing is told not to throw. One test reads the journal while the game is writing it,
        // and a kill can cut a line short, so text that is not complete JSON is skipped.
        const json j = json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        std::string what = j.at("event");
        if (what == "progression") {
            EXPECT_EQ(j.at("p1"), "World01") << line;
            // Joins status and level into one short text, so that a whole journal can be compared
            // with a plain list of strings.
            what = j.at("status").get<std::string>() + " " + j.at("p2").get<std::string>();
        }
        events.push_back({j.at("seq"), j.at("session"), j.at("install"), what});
    }
    return events;
}
// Drops numbers and ids, which differ between runs or are checked on their own.
std::vector<std::string> Whats(const std::vector<Event>& events) {
    std::vector<std::string> whats;
    for (const Event& e : events) whats.push_back(e.what);
    return whats;
}

// The environment of the programs a test starts, set for its scope.
struct ScopedEnv {
    // Programs started while the object lives inherit the variable. The name is kept as a pointer,
    // so it has to outlive the object, as a string literal does.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    // The variable is removed, not set back to an earlier value, so two objects for the same name
    // must not be nested.
    ~ScopedEnv() { ::unsetenv(name_); }
    const char* name_;
};

// The playable folder that is won on level 1 and lost on level 2 by a player
// who drags the dynamite there.
fs::path WinThenLoseFixture() {
    // Level A comes first and Level D second, which matches WinThenLose: it plays normally except
    // on level 2.
    return EditedFixture("win-then-lose", [](const fs::path& dir) {
        json scene = ReadJson(dir / "scene.json");
        for (json& object : scene["objects"])
            for (json& component : object["components"])
                if (component["type"] == "LevelsGenerator")
                    component["startingLevelPrefabs"] =
                        json::array({{{"template", "Level A"}}, {{"template", "Level D"}}});
        WriteJson(dir / "scene.json", scene);
    });
}
std::vector<int> WinThenLose(const Board& board) {
    // The board does not carry a level number, so it is read from the running game. That works
    // because the strategy is called in the same process; without a controller the normal choice
    // is made.
    return LevelController::Instance && LevelController::Instance->CurrentLevel() == 2
               ? EverythingThenDynamite(board)
               : forgefall::ChooseDrag(board);
}

TEST(GameRun, AWonALostLevelAndASecondRunLeaveTheirProgressionLinesInTheJournal) {
    const fs::path data = WinThenLoseFixture();
    const fs::path save = Scratch("save");
    std::vector<std::string> lines;
    ASSERT_EQ(PlayInProcess(data, save, 2, WinThenLose, lines), 0);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(Levels(lines[0])[0].at("result"), "won");
    ASSERT_EQ(Levels(lines[1])[0].at("result"), "lost");

    // A second run without a bot and just 30 frames long: enough to write its activation and the
    // start of the level it resumes, and too few to finish anything.
    const Outcome again = Game(
        {"--headless", "--frames", "30", "--save-dir", save.string(), "--data-dir", data.string()});
    ASSERT_EQ(again.code, 0) << again.err;

    const std::vector<Event> events = Journal(save);
    // A lost level moves on as well: after the failure on level 2 comes the start of level 3, and
    // the second run begins at that same level.
    EXPECT_EQ(Whats(events), (std::vector<std::string>{
                                 "activation", "start Level1", "complete Level1", "start Level2",
                                 "fail Level2", "start Level3", "activation", "start Level3"}));
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The numbers run on from 1 to 8 across both runs, so the second run has to continue from
        // the journal and not from 1.
        EXPECT_EQ(events[i].seq, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(events[i].install, events[0].install);
        // One session per run: the second run starts at its activation.
        EXPECT_EQ(events[i].session == events[0].session, i < 6) << i;
    }
    EXPECT_FALSE(fs::exists(save / "analytics.sent")) << "no endpoint, nothing sent";
}

TEST(GameRun, WithTheCollectorAsEndpointEveryLineArrivesOnceAndInOrderAcrossAFailedUpload) {
    const fs::path save = Scratch("save");
    // The collector answers the first upload with 500 and later ones with 200, so the first batch
    // has to be kept and sent again.
    analytics_test::Collector collector(Scratch("collector"), "500,200");
    ASSERT_TRUE(collector.Listening());
    // Set after the collector listens, because its address is needed, and before the game starts,
    // which takes it from the environment.
    ScopedEnv url("FORGEFALL_ANALYTICS_URL", collector.Url());
    const Outcome run = Autoplay(kFixture, save, 2, 1);
    ASSERT_EQ(run.code, 0) << run.err;
    // The first upload was refused; what this run could not send the next sends.
    const Outcome again = Game({"--headless", "--frames", "120", "--save-dir", save.string(),
                                "--data-dir", kFixture.string()});
    ASSERT_EQ(again.code, 0) << again.err;

    const std::vector<std::string> journal =
        analytics_test::SplitLines(ReadFile(save / "analytics.jsonl"));
    // The first run writes an activation, start and completion of two levels, and the start of the
    // third: six lines. The second adds an activation and a start.
    ASSERT_EQ(journal.size(), 8u)
        << "two levels and a start, then a start, with an activation per run";
    // Comparing the complete lists covers loss, repetition and order at once.
    EXPECT_EQ(collector.Received(), journal);
    // The mark is the number of the last accepted line. It equals the line count here because
    // numbering starts at 1 and has no gaps.
    EXPECT_EQ(ReadFile(save / "analytics.sent"), "8\n");
    EXPECT_TRUE(collector.Requests().at(0).starts_with("1 POST /events 500 "))
        << collector.Requests().at(0);
}

TEST(GameRun, AKillBetweenWritingAndUploadingLosesNothingAndSendsNothingTwice) {
    const fs::path save = Scratch("save");
    std::vector<std::string> accepted;
    {
        // A level, uploaded and marked.
        analytics_test::Collector first(Scratch("first"));
        ScopedEnv url("FORGEFALL_ANALYTICS_URL", first.Url());
        ASSERT_EQ(Autoplay(kFixture, save, 1, 1).code, 0);
        // Copied out before the block ends, because the collector is gone after it.
        accepted = first.Received();
    }
    // The mark as it stands after a fully accepted upload. It is compared again after the kill,
    // when it must not have moved.
    const std::string mark = ReadFile(save / "analytics.sent");
    ASSERT_FALSE(accepted.empty());
    ASSERT_EQ(mark, std::to_string(accepted.size()) + "\n");
    {
        // A collector that is down: lines are written, none is accepted, and
        // the game is killed while it plays on.
        analytics_test::Collector down(Scratch("down"), "503");
        ScopedEnv url("FORGEFALL_ANALYTICS_URL", down.Url());
        // Started with fork and exec instead of std::system, so that the process id is the game's
        // own and SIGKILL hits the game and not a shell around it.
        const pid_t game = ::fork();
        if (game == 0) {
            // The strings are kept in variables because exec needs their character data to stay
            // alive. If exec fails, _exit leaves the child at once, without running the rest of
            // the test or the test program's exit handlers.
            const std::string saveDir = save.string(), dataDir = kFixture.string();
            ::execl(FORGEFALL_PROGRAM, FORGEFALL_PROGRAM, "--autoplay", "--levels", "50",
                    "--frames", "200000", "--seed", "1", "--save-dir", saveDir.c_str(),
                    "--data-dir", dataDir.c_str(), "--headless", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(game, 0);
        // Waits for four more events than were accepted, but at most 30 seconds, so a game that
        // writes nothing fails the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Journal(save).size() < accepted.size() + 4 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(game, SIGKILL);
        // Waiting for the child makes sure it is gone before the journal is counted, so nothing is
        // still being written. A normal end would mean that the kill came too late to test
        // anything.
        int status = 0;
        ::waitpid(game, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";
        EXPECT_TRUE(down.Received().empty());
    }
    EXPECT_EQ(ReadFile(save / "analytics.sent"), mark);
    // Counts the complete events on disk after the kill. The last run has to add to this number,
    // not replace what is there.
    const std::size_t written = Journal(save).size();
    ASSERT_GE(written, accepted.size() + 4);
    {
        analytics_test::Collector after(Scratch("after"));
        ScopedEnv url("FORGEFALL_ANALYTICS_URL", after.Url());
        const Outcome again = Game({"--headless", "--frames", "60", "--save-dir", save.string(),
                                    "--data-dir", kFixture.string()});
        ASSERT_EQ(again.code, 0) << again.err;
        // The lines of the third collector are added behind those of the first, so the list shows
        // what was accepted over the whole story. A line sent twice would appear twice.
        for (const std::string& line : after.Received()) accepted.push_back(line);
    }
    // Everything the journal holds was accepted exactly once, in order.
    const std::vector<std::string> journal =
        analytics_test::SplitLines(ReadFile(save / "analytics.jsonl"));
    // The kill can leave a cut-off line in the journal. Lines without a positive sequence number
    // are left out, as they were no events to send.
    std::vector<std::string> whole;
    for (const std::string& line : journal)
        if (AnalyticsJournal::SeqOf(line) > 0) whole.push_back(line);
    EXPECT_EQ(accepted, whole);
    EXPECT_GT(whole.size(), written) << "the second run's own activation and start";
}

TEST(GameRun, TheAnalyticsKeyIsInNoLogNoConsoleAndNoFile) {
    // A random key is not going to occur in the output by chance, so any hit below is the key
    // itself.
    const std::string key = "key-" + AnalyticsJournal::RandomId();
    const fs::path save = Scratch("save");
    // The collector refuses with 401, which makes the game report a failed login: the moment when
    // a key would most easily slip into a message.
    analytics_test::Collector collector(Scratch("collector"), "401");
    ASSERT_TRUE(collector.Listening());
    ScopedEnv url("FORGEFALL_ANALYTICS_URL", collector.Url());
    ScopedEnv secret("FORGEFALL_ANALYTICS_KEY", key);
    const Outcome run = Autoplay(kFixture, save, 1, 1, {"--dev"});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_FALSE(collector.Requests().empty());
    // Shows that the key was really in use. Otherwise the searches below would find nothing for
    // the wrong reason.
    EXPECT_TRUE(collector.Requests()[0].ends_with("auth=Bearer " + key))
        << "the key did not reach the collector";
    EXPECT_NE(run.err.find("refused the events with HTTP status 401"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find(key), std::string::npos);
    EXPECT_EQ(run.err.find(key), std::string::npos);
    // Searches the save folder with everything below it, journal included. The collector's own
    // folder is a different one, since its request log holds the key on purpose.
    for (const auto& entry : fs::recursive_directory_iterator(save))
        EXPECT_EQ(ReadFile(entry.path()).find(key), std::string::npos) << entry.path();
}

}  // namespace
