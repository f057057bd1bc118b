// The save survives the game being killed at any moment: the real program
// autoplays and is sent SIGKILL at random times, again and again on one save
// folder. After every kill the file must read, the level must never go back,
// the gems never down, and nothing may have been moved aside as unreadable;
// at the end, a run that gets through its start leaves no temporary file of
// any killed write behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "save/SafeFile.h"
#include "save/nrbf/Codec.h"

namespace {

namespace fs = std::filesystem;
namespace sv = Brindlex::StowVault;

const fs::path kData = fs::path(FORGEFALL_SOURCE_DIR) / "data";

pid_t StartGame(const fs::path& saveDir, int seed, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        FORGEFALL_PROGRAM,    "--headless", "--autoplay",     "--levels",   "100000",      "--seed",
        std::to_string(seed), "--save-dir", saveDir.string(), "--data-dir", kData.string()};
    if (!more.empty()) {
        args.erase(args.begin() + 2, args.begin() + 5);  // a short plain run, no bot
        args.insert(args.end(), more.begin(), more.end());
    }
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::vector<std::string> NamesWith(const fs::path& dir, const std::string& part) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.find(part) != std::string::npos) out.push_back(n);
    }
    return out;
}

TEST(KillTest, SavesSurviveAHundredSigkillsAtRandomMomentsWithoutGoingBack) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("forgefall-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 random(20270102);
    // Mostly short lives (start-up and the first commits are the risky
    // moments), some long enough to win levels.
    std::uniform_int_distribution<int> shortLife(5, 350);
    std::uniform_int_distribution<int> longLife(400, 1200);
    constexpr int kKills = 120;
    std::int32_t level = 0;
    std::uint64_t gems = 0;
    int killedWhileRunning = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1));
        const pid_t pid = StartGame(dir, k);
        ASSERT_GT(pid, 0);
        const int life = k % 8 == 7 ? longLife(random) : shortLife(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(life));
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ++killedWhileRunning;
        }
        if (!fs::exists(dir / "main.stw")) {
            EXPECT_EQ(level, 0) << "the save file went away";
            continue;
        }
        sv::SaveDictionary save;
        try {
            save = sv::nrbf::Decode(sv::ReadWholeFile((dir / "main.stw").string()));
        } catch (const std::exception& e) {
            FAIL() << "the save does not read after a kill: " << e.what();
        }
        const sv::Value* l = save.Find("CurrentLevel");
        const sv::Value* g = save.Find("GemsAmount");
        const std::int32_t nowLevel = l ? l->AsInt32() : 1;
        const std::uint64_t nowGems = g ? g->AsUInt64() : 0;
        EXPECT_GE(nowLevel, level) << "the level went back";
        EXPECT_GE(nowGems, gems) << "gems were lost";
        level = std::max(level, nowLevel);
        gems = std::max(gems, nowGems);
        EXPECT_TRUE(NamesWith(dir, ".corrupt").empty()) << "a save was moved aside as unreadable";
    }
    // A run that gets through its start removes what killed writes left (a
    // kill during start-up may come before that, so this run is not killed).
    const pid_t last = StartGame(dir, 0, {"--frames", "30"});
    int status = 0;
    waitpid(last, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(NamesWith(dir, ".tmp-").empty()) << "a temporary file survived a start";
    EXPECT_GE(killedWhileRunning, 100);
    EXPECT_GT(level, 1) << "the runs should have won some levels";
    std::printf("%d SIGKILLs while running; the save reached level %d with %llu gems\n",
                killedWhileRunning, level, static_cast<unsigned long long>(gems));
    fs::remove_all(dir);
}

}  // namespace
