/*
 * Journals events and uploads them in batches, with retries. Recording an event only appends to
 * the journal, so it works before Initialize and without an endpoint. The constructor settles
 * whether the URL is usable, Initialize creates the uploader from it, and Poll takes the
 * uploader's last answer and sends the next batch. Only a 2xx answer marks lines as sent; any
 * other either delays the next attempt or stops uploads. Flush runs the same Poll in a loop for a
 * limited time.
 */
#include "analytics/AnalyticsClient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

namespace {

// JSON string content; the names we are given are plain, but a line must stay
// one valid line whatever comes.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

const char* ToString(IAnalyticsSdk::ProgressionStatus status) {
    switch (status) {
        case IAnalyticsSdk::ProgressionStatus::Start:
            return "start";
        case IAnalyticsSdk::ProgressionStatus::Complete:
            return "complete";
        case IAnalyticsSdk::ProgressionStatus::Fail:
            return "fail";
    }
    return "?";
}

AnalyticsClient::Settings AnalyticsClient::FromEnvironment(std::filesystem::path folder,
                                                           std::string_view sceneUrl) {
    Settings settings;
    settings.folder = std::move(folder);
    const char* url = std::getenv("FORGEFALL_ANALYTICS_URL");
    // A variable that is set but empty counts as unset, so the scene's URL is used.
    settings.url = url && *url ? std::string(url) : std::string(sceneUrl);
    if (const char* key = std::getenv("FORGEFALL_ANALYTICS_KEY")) settings.key = key;
    return settings;
}

// Members are initialised in declaration order, and journal_ reads settings_, so settings_ must be
// declared first. url_ is filled in only after both checks pass; while it is empty, Initialize
// creates no uploader and events are just journaled.
AnalyticsClient::AnalyticsClient(Settings settings)
    : settings_(std::move(settings)), journal_(settings_.folder, settings_.capBytes) {
    if (settings_.url.empty()) return;
    if (std::string why = engine::net::HttpClient::CheckUrl(settings_.url); !why.empty()) {
        engine::Log::Warning("analytics", "analytics endpoint {0}: {1}; nothing is sent",
                             settings_.url, why);
        return;
    }
    if (HasControlCharacter(settings_.key)) {
        engine::Log::Warning("analytics",
                             "FORGEFALL_ANALYTICS_KEY holds a control character; nothing is sent");
        return;
    }
    url_ = settings_.url;
}

void AnalyticsClient::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    if (!url_.empty()) uploader_ = std::make_unique<AnalyticsUploader>(url_, settings_.key);
}

void AnalyticsClient::RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) {
    // Answers at once, inside the call, so the listener must be ready for it before asking.
    listener.TrackingAuthorizationNotDetermined();
}

void AnalyticsClient::NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                          std::string_view progression02) {
    // Appends bare JSON members without braces. Only the two names need escaping, since the status
    // is one of our own fixed words.
    journal_.Append("\"event\":\"progression\",\"status\":\"" + std::string(ToString(status)) +
                    "\",\"p1\":\"" + Escaped(progression01) + "\",\"p2\":\"" +
                    Escaped(progression02) + "\"");
}

void AnalyticsClient::AppActivation() {
    journal_.Append("\"event\":\"activation\"");
}

void AnalyticsClient::Poll() {
    if (!uploader_) return;
    // The answer is handled before a new batch is built; otherwise lines just accepted would still
    // count as unsent and go out again.
    if (auto result = uploader_->TakeResult()) Answered(*result);
    if (!stopped_ && uploader_->Idle() && Clock::now() >= nextAttempt_ &&
        !journal_.Unsent().empty())
        SendNextBatch();
}

void AnalyticsClient::Flush(std::chrono::milliseconds limit) {
    if (!uploader_) return;
    const auto end = Clock::now() + limit;
    const int failuresBefore = failures_;
    while (Clock::now() < end) {
        Poll();
        const bool settled = uploader_->Idle() && (journal_.Unsent().empty() || stopped_);
        // Besides the settled case, gives up on a new failure, or when an earlier one has left the
        // uploader idle in its backoff, rather than spend the whole limit waiting for a retry.
        if (settled || failures_ > failuresBefore || (failures_ > 0 && uploader_->Idle())) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void AnalyticsClient::SendNextBatch() {
    std::string body;
    std::int64_t last = 0;
    std::size_t count = 0;
    for (const AnalyticsJournal::Line& line : journal_.Unsent()) {
        if (count == settings_.batchLines) break;
        body += line.text;
        body += '\n';
        // The batch is a prefix of the unsent lines, so its last sequence number is enough for
        // Answered to mark all of it as sent.
        last = line.seq;
        ++count;
    }
    uploader_->Send(std::move(body), last);
}

void AnalyticsClient::Answered(const AnalyticsUploader::Result& result) {
    const long status = result.status;
    if (result.answered && status >= 200 && status < 300) {
        journal_.MarkSent(result.lastSeq);
        if (failures_ > 0) engine::Log::Info("analytics", "uploads to {0} go through again", url_);
        failures_ = 0;
        nextAttempt_ = {};
        return;
    }
    // No answer, 408, 429 and 5xx may pass with time, so the lines stay unsent and are tried
    // again. Anything else outside 2xx, such as 404, stops uploads.
    const bool retry = !result.answered || status == 408 || status == 429 || status >= 500;
    if (!retry) {
        stopped_ = true;
        engine::Log::Warning("analytics",
                             "{0} refused the events with HTTP status {1}; no more uploads this "
                             "run (they wait in {2})",
                             url_, status, journal_.Path().string());
        return;
    }
    const std::string reason =
        result.answered ? "HTTP status " + std::to_string(status) : result.error;
    // Warns only on the first failure of a row, so a long outage does not fill the log.
    if (failures_ == 0)
        engine::Log::Warning("analytics", "upload to {0} failed: {1}; retrying with backoff", url_,
                             reason);
    ++failures_;
    // Exponential, capped, and jittered over its upper half so a crowd of
    // phones that went offline together does not come back together.
    const double wait =
        std::min(settings_.retryMaxSeconds,
                 settings_.retryFirstSeconds * std::ldexp(1.0, std::min(failures_ - 1, 30)));
    // With a first wait of 2 s and a maximum of 60 s, the third failure in a row gives 2 * 4 = 8
    // s, jittered to 4 to 8 s; the sixth gives 64 s, capped to 60 and jittered to 30 to 60 s.
    const double jittered = wait * std::uniform_real_distribution<double>(0.5, 1.0)(jitter_);
    nextAttempt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(jittered));
}
