// The log from other threads: their lines reach stderr at once and the sinks
// only on the main thread, in the order written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/Log.h"

namespace {

TEST(Log, LinesOfOtherThreadsReachTheSinksOnTheMainThreadInOrder) {
    engine::Log::SetStderr(false);
    engine::LogCapture capture;
    std::thread worker([] {
        engine::Log::Info("test", "from the worker {0}", 1);
        engine::Log::Info("test", "from the worker {0}", 2);
    });
    worker.join();
    EXPECT_TRUE(capture.Lines().empty()) << "a sink ran on the worker's thread";
    engine::Log::Info("test", "from the main thread");
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0].text, "from the worker 1");
    EXPECT_EQ(capture.Lines()[1].text, "from the worker 2");
    EXPECT_EQ(capture.Lines()[2].text, "from the main thread");

    capture.Clear();
    std::thread([] { engine::Log::Warning("test", "late"); }).join();
    engine::Log::DeliverQueued();
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, engine::LogLevel::Warning);
    engine::Log::SetStderr(true);
}

// A worker that logs before the main thread ever has (the start-up loader
// may) must not become the thread the sinks run on. In a fresh process, so
// that nothing has logged yet.
TEST(LogDeathTest, AWorkerThatLogsFirstLeavesTheSinksOnTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] { engine::Log::Warning("test", "from the worker, first"); }).join();
            engine::LogCapture capture;
            engine::Log::Info("test", "from the main thread");
            const bool both = capture.Count("from the worker, first") == 1 && capture.Count("from the main thread") == 1;
            std::_Exit(both ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Another thread has pointed stderr at /dev/null for a while (a library's
// chatter): the log's own lines must not vanish there.
TEST(Log, StderrLinesWaitWhileItIsHeldAndComeOutInOrderWhenHandedBack) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    auto written = [file] {
        std::fflush(stderr);
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
        return text;
    };

    engine::Log::HoldStderr();
    engine::Log::HoldStderr();
    engine::Log::Info("test", "first");
    std::thread([] { engine::Log::Info("test", "second"); }).join();
    engine::Log::ReleaseStderr();
    const std::string whileHeld = written();
    engine::Log::ReleaseStderr();
    const std::string released = written();
    engine::Log::Info("test", "third");
    const std::string after = written();

    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(file);
    engine::Log::DeliverQueued();
    EXPECT_EQ(whileHeld, "") << "an inner release handed stderr back";
    EXPECT_EQ(released, "[info] test: first\n[info] test: second\n");
    EXPECT_EQ(after, released + "[info] test: third\n");
}

}  // namespace
