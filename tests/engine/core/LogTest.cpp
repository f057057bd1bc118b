// The log from other threads: their lines reach stderr at once and the sinks
// only on the main thread, in the order written.
#include <gtest/gtest.h>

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

}  // namespace
