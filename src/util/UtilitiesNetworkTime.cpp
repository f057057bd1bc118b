// Network time for Utilities: the "date" header of one HEAD request through
// the engine's HTTP client. A request blocks its thread for at most
// kNetworkConnectTimeoutMs to connect and kNetworkTimeoutMs in all, so the
// game asks through the Async forms, which run it on a thread of their own and
// never on a frame. The address is https:// (plain http:// only to loopback,
// for tests) and a redirect is not followed: its own answer carries a date.
#include <atomic>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "util/Utilities.h"

namespace {

// A date header longer than this is not one (an IMF-fixdate has 29 bytes).
constexpr std::size_t kMaxDateBytes = 64;

// Whether the last request failed: failures warn once per streak, so a phone
// that is offline for an hour does not fill its log.
std::atomic<bool> failing{false};

// The variable is read on each call. When it is unset the result is empty, which FetchDate answers
// with nullopt before touching the network.
std::string ConfiguredUrl() {
    const char* url = std::getenv("FORGEFALL_TIME_URL");
    return url ? url : "";
}

void Failed(std::string_view url, const std::string& reason, bool logSteps) {
    if (logSteps) engine::Log::Debug("util", "Network time failed: {0}", reason);
    if (!failing.exchange(true))
        engine::Log::Warning(
            "util", "Network time: {0}: {1} (the local clock stands in until a request succeeds)",
            url.empty() ? std::string_view("no time server") : url, reason);
}

}  // namespace

std::optional<Utilities::DateTime> Utilities::FetchDate(std::string_view url, bool logSteps) {
    if (url.empty()) {
        Failed(url, "no time server set (FORGEFALL_TIME_URL)", logSteps);
        return std::nullopt;
    }
    if (logSteps) engine::Log::Debug("util", "Network time: requesting {0}", url);
    engine::net::HttpRequest request;
    request.method = "HEAD";
    request.url = std::string(url);
    request.connectTimeoutMs = kNetworkConnectTimeoutMs;
    request.totalTimeoutMs = kNetworkTimeoutMs;
    engine::net::HttpResponse response = engine::net::HttpClient::Perform(request);
    if (!response.answered) {
        Failed(url, response.error, logSteps);
        return std::nullopt;
    }
    if (response.status >= 400) {
        Failed(url, "HTTP status " + std::to_string(response.status), logSteps);
        return std::nullopt;
    }
    const std::string* header = response.Header("date");
    if (logSteps)
        engine::Log::Debug("util", "Network time: response {0}, date \"{1}\"", response.status,
                           header ? header->substr(0, kMaxDateBytes) : std::string());
    std::optional<DateTime> date;
    if (header && header->size() <= kMaxDateBytes) date = ParseHttpDate(*header);
    if (!date) {
        Failed(url,
               !header ? std::string("no date header")
               : header->size() > kMaxDateBytes
                   ? "a date header of " + std::to_string(header->size()) + " bytes"
                   : "an unreadable date header \"" + *header + "\"",
               logSteps);
        return std::nullopt;
    }
    if (failing.exchange(false)) engine::Log::Info("util", "Network time: {0} answers again", url);
    return date;
}

Utilities::DateTime Utilities::GetDateTimeFromGoogle() {
    return GetDateTimeFromGoogle(ConfiguredUrl());
}

// Falls back to the local clock on failure, so the caller cannot tell network time from local
// time; TryToGetDateTimeFromGoogle reports the difference.
Utilities::DateTime Utilities::GetDateTimeFromGoogle(std::string_view url) {
    auto date = FetchDate(url, false);
    return date ? *date : std::chrono::system_clock::now();
}

bool Utilities::TryToGetDateTimeFromGoogle(DateTime& datetime) {
    return TryToGetDateTimeFromGoogle(ConfiguredUrl(), datetime);
}

// The output is written in both cases: on failure it becomes a default DateTime, and whatever the
// caller had stored there is lost.
bool Utilities::TryToGetDateTimeFromGoogle(std::string_view url, DateTime& datetime) {
    auto date = FetchDate(url, true);
    datetime = date ? *date : DateTime{};
    return date.has_value();
}

std::future<Utilities::DateTime> Utilities::GetDateTimeFromGoogleAsync() {
    return std::async(std::launch::async,
                      [url = ConfiguredUrl()] { return GetDateTimeFromGoogle(url); });
}

std::future<std::pair<bool, Utilities::DateTime>> Utilities::TryToGetDateTimeFromGoogleAsync() {
    return std::async(std::launch::async, [url = ConfiguredUrl()] {
        DateTime date;
        bool ok = TryToGetDateTimeFromGoogle(url, date);
        return std::pair<bool, DateTime>(ok, date);
    });
}
