/*
 * Runs one POST at a time on its own thread and shares its state under one mutex. A batch goes
 * from Send through job_ to Work, and its answer returns through result_ to TakeResult. Until that
 * answer is taken no new batch is accepted, which keeps batches in order.
 */
#include "analytics/AnalyticsUploader.h"

#include "engine/net/HttpClient.h"

AnalyticsUploader::AnalyticsUploader(std::string url, std::string key)
    : url_(std::move(url)),
      authorization_(key.empty() ? std::string() : "Authorization: Bearer " + key) {
    thread_ = std::thread([this] { Work(); });
}

AnalyticsUploader::~AnalyticsUploader() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss the wake-up between its check and its
        // wait.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool AnalyticsUploader::Idle() const {
    std::lock_guard lock(mutex_);
    return !busy_ && !result_;
}

void AnalyticsUploader::Send(std::string body, std::int64_t lastSeq) {
    {
        std::lock_guard lock(mutex_);
        if (busy_ || result_) return;
        busy_ = true;
        job_.emplace(std::move(body), lastSeq);
    }
    wake_.notify_all();
}

std::optional<AnalyticsUploader::Result> AnalyticsUploader::TakeResult() {
    std::lock_guard lock(mutex_);
    std::optional<Result> result;
    // Swapping empties the slot, which makes the uploader idle again.
    result.swap(result_);
    return result;
}

void AnalyticsUploader::Work() {
    for (;;) {
        engine::net::HttpRequest request;
        std::int64_t lastSeq = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || job_; });
            // Stopping wins over a waiting job, which is dropped without a result.
            if (stop_) return;
            request.body = std::move(job_->first);
            lastSeq = job_->second;
            job_.reset();
        }
        request.method = "POST";
        request.url = url_;
        request.headers.push_back("Content-Type: application/x-ndjson");
        if (!authorization_.empty()) request.headers.push_back(authorization_);
        request.connectTimeoutMs = 3000;
        request.totalTimeoutMs = 10000;
        request.cancel = &stop_;
        // Runs without the mutex, so the main thread's calls do not wait for the network.
        engine::net::HttpResponse response = engine::net::HttpClient::Perform(request);
        std::lock_guard lock(mutex_);
        result_ = Result{lastSeq, response.answered, response.status, std::move(response.error)};
        busy_ = false;
    }
}
