// HttpClient: one HTTP exchange, blocking, over libcurl (loaded by the first
// exchange, so a run that sends nothing never maps it). Meant for worker
// threads: nothing here touches the scene, and the log is written only through
// the caller.
//
// The address rule is the same for every request: https:// with certificate
// and host checks, or plain http:// to a loopback host only (127.0.0.0/8,
// "localhost", [::1]; the test servers). Redirects are never followed, no
// proxy is used for loopback, and every request is bounded by its timeouts.
// Header values given in `headers` (a key, say) are never logged or returned.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

struct HttpRequest {
    std::string method = "GET";  // "GET", "HEAD" or "POST"
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent with POST
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 5000;
    // Set from another thread to abort the exchange early (a quitting game).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    // An HTTP answer arrived (of any status); false on a refused address, a
    // transport error, a timeout or a cancel, with `error` saying which.
    bool answered = false;
    long status = 0;
    std::string error;
    // The headers of the final answer, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name, compared without regard to case.
    const std::string* Header(std::string_view name) const;
};

class HttpClient {
public:
    HttpClient() = delete;

    static HttpResponse Perform(const HttpRequest& request);

    // Empty when the address is one we may talk to; otherwise why not.
    static std::string CheckUrl(std::string_view url);
    static bool IsLoopbackUrl(std::string_view url);
};

}  // namespace engine::net
