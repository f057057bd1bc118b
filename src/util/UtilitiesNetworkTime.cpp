// Network time for Utilities: the "date" header of one plain HTTP GET, over
// libcurl. The request is synchronous on the calling thread and bounded by
// kNetworkTimeoutMs; only http and https are allowed, redirects are not
// followed (the redirect's own response carries a date as well), and the
// body is never read: the transfer is cut as soon as the headers are in.
// The web build has no HTTP client for C (a page's requests are asynchronous
// and bound by the browser's origin rules), so there the device clock stands.
#if !defined(__EMSCRIPTEN__)
#include <curl/curl.h>
#endif

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "util/Utilities.h"

namespace {

#if !defined(__EMSCRIPTEN__)
struct Response {
    std::string date;
    bool hasDate = false;
    bool bodyStarted = false;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& response = *static_cast<Response*>(user);
    std::string_view line(data, size * count);
    // A new status line starts a new header block (an interim response).
    if (StartsWithNoCase(line, "http/")) {
        response = Response{};
    } else if (StartsWithNoCase(line, "date:")) {
        std::string_view value = line.substr(5);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        response.date = std::string(value);
        response.hasDate = true;
    }
    return size * count;
}

std::size_t OnBody(char*, std::size_t, std::size_t, void* user) {
    static_cast<Response*>(user)->bodyStarted = true;
    return 0;  // stops the transfer: only the headers are wanted
}
#endif

std::string ConfiguredUrl() {
    const char* url = std::getenv("FORGEFALL_TIME_URL");
    return url ? url : "";
}

}  // namespace

std::optional<Utilities::DateTime> Utilities::FetchDate(std::string_view url, bool logSteps) {
    if (url.empty()) {
        if (logSteps)
            engine::Log::Debug("util", "Network time failed: no time server set (FORGEFALL_TIME_URL)");
        return std::nullopt;
    }
#if defined(__EMSCRIPTEN__)
    if (logSteps) engine::Log::Debug("util", "Network time failed: no HTTP client in the browser");
    return std::nullopt;
#else
    if (logSteps) engine::Log::Debug("util", "Network time: requesting {0}", url);

    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        if (logSteps) engine::Log::Debug("util", "Network time failed: no HTTP client");
        return std::nullopt;
    }
    std::string target(url);
    Response response;
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl.get(), CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kNetworkTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kNetworkTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);

    CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    bool transferred = code == CURLE_OK || (code == CURLE_WRITE_ERROR && response.bodyStarted);
    if (!transferred || status >= 400) {
        if (logSteps) {
            std::string reason = !transferred ? (error[0] ? std::string(error) : curl_easy_strerror(code))
                                              : "HTTP status " + std::to_string(status);
            engine::Log::Debug("util", "Network time failed: {0}", reason);
        }
        return std::nullopt;
    }
    if (logSteps) engine::Log::Debug("util", "Network time: response {0}, date \"{1}\"", status, response.date);

    auto date = response.hasDate ? ParseHttpDate(response.date) : std::nullopt;
    if (!date)
        engine::Log::Warning("util", "Network time: {0} sent {1}", url,
                             response.hasDate ? "an unreadable date header \"" + response.date + "\""
                                              : std::string("no date header"));
    return date;
#endif
}

Utilities::DateTime Utilities::GetDateTimeFromGoogle() { return GetDateTimeFromGoogle(ConfiguredUrl()); }

Utilities::DateTime Utilities::GetDateTimeFromGoogle(std::string_view url) {
    auto date = FetchDate(url, false);
    return date ? *date : std::chrono::system_clock::now();
}

bool Utilities::TryToGetDateTimeFromGoogle(DateTime& datetime) {
    return TryToGetDateTimeFromGoogle(ConfiguredUrl(), datetime);
}

bool Utilities::TryToGetDateTimeFromGoogle(std::string_view url, DateTime& datetime) {
    auto date = FetchDate(url, true);
    datetime = date ? *date : DateTime{};
    return date.has_value();
}

std::future<Utilities::DateTime> Utilities::GetDateTimeFromGoogleAsync() {
    return std::async(std::launch::deferred, [] { return GetDateTimeFromGoogle(); });
}

std::future<std::pair<bool, Utilities::DateTime>> Utilities::TryToGetDateTimeFromGoogleAsync() {
    return std::async(std::launch::deferred, [] {
        DateTime date;
        bool ok = TryToGetDateTimeFromGoogle(date);
        return std::pair<bool, DateTime>(ok, date);
    });
}
