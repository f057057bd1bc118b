// The analytics client against the loopback collector: what arrives, how
// often, in what order, and what never leaves the machine or shows anywhere.
#include "analytics/AnalyticsClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "Collector.h"
#include "Scratch.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;
using analytics_test::Collector;
using analytics_test::ReadAll;
using analytics_test::Scratch;
using analytics_test::SplitLines;
using Status = IAnalyticsSdk::ProgressionStatus;

class Client : public ::testing::Test {
protected:
    Client() {
        engine::Log::SetStderr(false);
        engine::Log::SetMinimumLevel(engine::LogLevel::Debug);
        ::unsetenv("FORGEFALL_ANALYTICS_URL");
        ::unsetenv("FORGEFALL_ANALYTICS_KEY");
    }
    ~Client() override {
        engine::Log::SetMinimumLevel(engine::LogLevel::Info);
        engine::Log::SetStderr(true);
        ::unsetenv("FORGEFALL_ANALYTICS_URL");
        ::unsetenv("FORGEFALL_ANALYTICS_KEY");
    }

    AnalyticsClient::Settings Settings(const std::string& url) {
        AnalyticsClient::Settings s;
        s.folder = save;
        s.url = url;
        s.retryFirstSeconds = 0.02;
        s.retryMaxSeconds = 0.1;
        return s;
    }
    // Polls as frames would, until `done` or a few seconds have passed.
    static bool PollUntil(AnalyticsClient& client, const std::function<bool()>& done,
                          double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            client.Poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    static void PollFor(AnalyticsClient& client, double seconds) {
        PollUntil(
            client, [] { return false; }, seconds);
    }
    std::vector<std::string> JournalLines() const {
        return SplitLines(ReadAll(save / "analytics.jsonl"));
    }

    fs::path save = Scratch("save");
    fs::path collectorDir = Scratch("collector");
    engine::LogCapture log;
};

TEST_F(Client, RetriedAfterAServerErrorEveryLineArrivesOnceAndInOrder) {
    Collector collector(collectorDir, "500,200");
    ASSERT_TRUE(collector.Listening());
    AnalyticsClient client(Settings(collector.Url()));
    // Raised before initialisation: kept, and sent first.
    client.NewProgressionEvent(Status::Start, "World01", "Level1");
    client.AppActivation();
    client.Poll();
    client.Initialize();
    client.NewProgressionEvent(Status::Complete, "World01", "Level1");
    client.Poll();
    client.NewProgressionEvent(Status::Start, "World01", "Level2");
    client.NewProgressionEvent(Status::Fail, "World01", "Level2");

    ASSERT_TRUE(PollUntil(client, [&] { return client.Journal().SentMark() == 5; }));
    EXPECT_EQ(collector.Received(), JournalLines());
    const std::vector<std::string> requests = collector.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("1 POST /events 500 ")) << requests[0];
    EXPECT_TRUE(requests[1].starts_with("2 POST /events 200 ")) << requests[1];
    EXPECT_EQ(ReadAll(save / "analytics.sent"), "5\n");
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1u) << "one warning for the streak";
    EXPECT_TRUE(log.Contains("go through again"));
}

TEST_F(Client, NothingIsSentBeforeInitialisationAndBatchesHoldAtMostAHundredLines) {
    Collector collector(collectorDir);
    ASSERT_TRUE(collector.Listening());
    AnalyticsClient client(Settings(collector.Url()));
    for (int i = 0; i < 250; ++i) client.NewProgressionEvent(Status::Start, "World01", "Level1");
    PollFor(client, 0.1);
    EXPECT_TRUE(collector.Requests().empty());

    client.Initialize();
    ASSERT_TRUE(PollUntil(client, [&] { return client.Journal().SentMark() == 250; }));
    const std::vector<std::string> requests = collector.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find(" lines=100 "), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find(" lines=100 "), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find(" lines=50 "), std::string::npos) << requests[2];
    EXPECT_EQ(collector.Received(), JournalLines());
}

TEST_F(Client, OnlyTimeoutsThrottlingAndServerErrorsAreRetried) {
    struct Case {
        const char* statuses;
        bool retried;
    };
    const Case cases[] = {{"408,200", true}, {"429,200", true}, {"503,200", true},
                          {"400", false},    {"401", false},    {"404", false}};
    for (const Case& c : cases) {
        fs::remove_all(save);
        fs::remove_all(collectorDir);
        log.Clear();
        Collector collector(collectorDir, c.statuses);
        ASSERT_TRUE(collector.Listening());
        AnalyticsClient client(Settings(collector.Url()));
        client.Initialize();
        client.NewProgressionEvent(Status::Start, "World01", "Level1");
        if (c.retried) {
            EXPECT_TRUE(PollUntil(client, [&] { return client.Journal().SentMark() == 1; }))
                << c.statuses;
            EXPECT_EQ(collector.Requests().size(), 2u) << c.statuses;
        } else {
            PollFor(client, 0.3);
            EXPECT_EQ(collector.Requests().size(), 1u) << c.statuses;
            EXPECT_EQ(client.Journal().SentMark(), 0) << c.statuses;
            EXPECT_EQ(client.Journal().Unsent().size(), 1u) << "the line waits for the next run";
            EXPECT_TRUE(collector.Received().empty());
            EXPECT_EQ(log.Count("refused the events with HTTP status"), 1u) << c.statuses;
            // Later events are journaled, and still not sent.
            client.NewProgressionEvent(Status::Fail, "World01", "Level1");
            PollFor(client, 0.05);
            EXPECT_EQ(collector.Requests().size(), 1u) << c.statuses;
        }
        EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1u) << c.statuses;
    }
}

TEST_F(Client, ATransportErrorIsRetriedAndWarnedOncePerStreak) {
    // Started and stopped: its port is closed now.
    std::string url;
    {
        Collector gone(collectorDir);
        url = gone.Url();
    }
    AnalyticsClient client(Settings(url));
    client.Initialize();
    client.NewProgressionEvent(Status::Start, "World01", "Level1");
    PollFor(client, 0.4);
    EXPECT_EQ(client.Journal().Unsent().size(), 1u);
    EXPECT_EQ(log.Count("failed"), 1u);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1u);
}

TEST_F(Client, TheKeyTravelsOnlyInTheAuthorizationHeader) {
    const std::string key = "k3y-" + AnalyticsJournal::RandomId();
    Collector collector(collectorDir, "500,200");
    ASSERT_TRUE(collector.Listening());
    ::setenv("FORGEFALL_ANALYTICS_URL", collector.Url().c_str(), 1);
    ::setenv("FORGEFALL_ANALYTICS_KEY", key.c_str(), 1);
    {
        AnalyticsClient client(AnalyticsClient::FromEnvironment(save, "https://scene.invalid/"));
        client.Initialize();
        client.NewProgressionEvent(Status::Start, "World01", "Level1");
        ASSERT_TRUE(PollUntil(client, [&] { return client.Journal().SentMark() == 1; }));
    }
    const std::vector<std::string> requests = collector.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].ends_with(" auth=Bearer " + key))
        << "the collector was not given the key";

    ASSERT_FALSE(log.Lines().empty()) << "the failed first batch was logged";
    for (const engine::LogLine& line : log.Lines())
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    for (const auto& entry : fs::recursive_directory_iterator(save))
        EXPECT_EQ(ReadAll(entry.path()).find(key), std::string::npos) << entry.path();
}

TEST_F(Client, TheEndpointComesFromTheEnvironmentOrTheSceneAndMustBeSecureOrLoopback) {
    EXPECT_EQ(AnalyticsClient::FromEnvironment(save, "https://scene.example/").url,
              "https://scene.example/");
    ::setenv("FORGEFALL_ANALYTICS_URL", "https://env.example/", 1);
    EXPECT_EQ(AnalyticsClient::FromEnvironment(save, "https://scene.example/").url,
              "https://env.example/");
    ::unsetenv("FORGEFALL_ANALYTICS_URL");
    EXPECT_EQ(AnalyticsClient::FromEnvironment(save, "").url, "");

    struct Case {
        const char* url;
        bool uploads;
    };
    const Case cases[] = {{"", false},
                          {"http://collector.example/events", false},
                          {"ftp://127.0.0.1/", false},
                          {"https://collector.example/events", true},
                          {"http://127.0.0.1:9/events", true},
                          {"http://localhost:9/events", true}};
    for (const Case& c : cases) {
        log.Clear();
        AnalyticsClient client(Settings(c.url));
        EXPECT_EQ(client.Uploads(), c.uploads) << c.url;
        EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), (c.uploads || !*c.url) ? 0u : 1u)
            << c.url;
    }
    // A key that could end the header line is not sent at all.
    AnalyticsClient::Settings s = Settings("https://collector.example/events");
    s.key = "abc\r\nX-Injected: 1";
    log.Clear();
    EXPECT_FALSE(AnalyticsClient(s).Uploads());
    EXPECT_TRUE(log.Contains("control character"));
    EXPECT_FALSE(log.Contains("abc"));
}

}  // namespace
