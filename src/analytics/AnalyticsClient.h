// AnalyticsClient: our own analytics service behind IAnalyticsSdk. Every event
// becomes a line of the journal (AnalyticsJournal) the moment it is raised,
// initialised or not; once initialised, and when an endpoint is set, the lines
// go to the collector in batches of at most 100 as one POST each, from a
// worker thread (AnalyticsUploader), at least once and in order.
//
// The endpoint is FORGEFALL_ANALYTICS_URL, or else the scene's `analyticsUrl`;
// without one nothing is sent. It must be https:// (plain http:// to loopback
// only). FORGEFALL_ANALYTICS_KEY, when set, goes in an Authorization header and
// nowhere else. A batch is marked sent only after a 2xx answer; 408, 429, 5xx
// and transport errors are retried with exponential backoff and jitter; any
// other answer stops uploading for the run (the lines wait in the journal for
// the next). Each streak of failures is logged once.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "analytics/AnalyticsJournal.h"
#include "analytics/AnalyticsUploader.h"
#include "analytics/IAnalyticsSdk.h"

class AnalyticsClient : public IAnalyticsSdk {
public:
    struct Settings {
        std::filesystem::path folder;  // the save folder
        std::string url;               // empty: nothing is sent
        std::string key;               // never logged, shown or written
        std::size_t capBytes = AnalyticsJournal::kDefaultCapBytes;
        std::size_t batchLines = 100;
        double retryFirstSeconds = 1;  // the first retry's wait, doubled per failure
        double retryMaxSeconds = 300;
    };

    // The folder given, the URL from the environment or else `sceneUrl`, the
    // key from the environment.
    static Settings FromEnvironment(std::filesystem::path folder, std::string_view sceneUrl);

    explicit AnalyticsClient(Settings settings);

    void Initialize() override;
    bool IsInitialized() const { return initialized_; }
    // There is no system prompt on the platforms we build for: the answer is
    // "not determined", at once.
    void RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) override;
    void NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                             std::string_view progression02) override;
    // The social SDK's report that the app was started.
    void AppActivation();

    // Once a frame, on the main thread: takes the collector's answer and hands
    // the worker the next batch when one is due. Never waits.
    void Poll();
    // At the end of a run: polls until every line is sent, an upload fails or
    // `limit` has passed, whichever comes first. What is left waits in the
    // journal for the next run.
    void Flush(std::chrono::milliseconds limit);
    // Whether an endpoint is set and usable.
    bool Uploads() const { return !url_.empty(); }

    AnalyticsJournal& Journal() { return journal_; }

private:
    using Clock = std::chrono::steady_clock;

    void Answered(const AnalyticsUploader::Result& result);
    void SendNextBatch();

    Settings settings_;
    AnalyticsJournal journal_;
    std::string url_;  // usable endpoint, or empty
    std::unique_ptr<AnalyticsUploader> uploader_;
    bool initialized_ = false;
    bool stopped_ = false;  // refused for this run
    int failures_ = 0;      // in the current streak
    Clock::time_point nextAttempt_{};
    std::mt19937 jitter_{std::random_device{}()};
};
