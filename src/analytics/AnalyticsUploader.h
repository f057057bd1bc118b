// AnalyticsUploader: the worker thread that POSTs batches of journal lines to
// the collector, so no frame ever waits on the network. The main thread hands
// it one batch at a time and later takes the answer; the journal and every
// decision (mark, retry, give up) stay on the main thread.
//
// The key travels only in the Authorization header of each request; it is
// never logged and never leaves this object otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class AnalyticsUploader {
public:
    struct Result {
        std::int64_t lastSeq = 0;  // of the batch answered
        bool answered = false;     // an HTTP answer came, of any status
        long status = 0;
        std::string error;  // why not, when no answer came
    };

    // `url` must already have passed HttpClient::CheckUrl.
    AnalyticsUploader(std::string url, std::string key);
    // Cancels a request in flight and joins the thread.
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // No batch in flight and no answer waiting to be taken.
    bool Idle() const;
    // Starts sending `body` (whole lines) whose last line has `lastSeq`; only
    // when Idle.
    void Send(std::string body, std::int64_t lastSeq);
    // The answer of the batch in flight, once it has come.
    std::optional<Result> TakeResult();

private:
    void Work();

    const std::string url_;
    const std::string authorization_;  // "Authorization: Bearer ..." or empty
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::pair<std::string, std::int64_t>> job_;
    std::optional<Result> result_;
    bool busy_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
