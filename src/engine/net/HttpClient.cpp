/*
 * Runs one blocking HTTP exchange through libcurl function pointers resolved at run time. A
 * request first passes the address check, which loads the library on demand and lets libcurl's own
 * URL parser split out scheme and host; only then is an easy handle set up and run. During the
 * transfer libcurl calls back into this code to collect headers, drop the body and poll the cancel
 * flag. The function table and the load failure text are process-wide, written once under a
 * once-flag, so the loader has to run before the table is used.
 */
#include "engine/net/HttpClient.h"

// The web build has no C HTTP client: a page's requests are asynchronous and
// bound by the browser's origin rules. There every exchange fails at once
// with that reason, and the callers go on as when offline.
#if !defined(__EMSCRIPTEN__)
#include <curl/curl.h>
#include <dlfcn.h>
#endif

#include <cctype>
#include <memory>
#include <mutex>
#include <string>

namespace engine::net {

namespace {

#if !defined(__EMSCRIPTEN__)
// libcurl and its TLS, name and compression libraries (some thirty shared
// objects) are loaded by the first exchange, on the worker that makes it,
// not by the program's start: most runs never talk to a server.
#define FORGEFALL_CURL_FUNCTIONS(X)                                                                  \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_perform) X(easy_getinfo)     \
    X(easy_strerror) X(slist_append) X(slist_free_all) X(url) X(url_cleanup) X(url_get) X(url_set) \
    X(free)

// The function list expands here into one pointer per name, typed by decltype from curl's header.
// A name added to the list gets both its field and its lookup in LoadCurl.
struct CurlLibrary {
#define FORGEFALL_CURL_FIELD(name) decltype(&::curl_##name) name = nullptr;
    FORGEFALL_CURL_FUNCTIONS(FORGEFALL_CURL_FIELD)
#undef FORGEFALL_CURL_FIELD
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

CurlLibrary gCurl;
std::once_flag gCurlOnce;
// Empty before the first load attempt as well as after a successful one, so callers ask LoadCurl()
// instead of reading this.
std::string gCurlFailure;

// Loads it once; empty when it is there, else why not.
const std::string& LoadCurl() {
    // Threads arriving during the first load wait here. A failed load is not retried: later calls
    // return the same text.
    std::call_once(gCurlOnce, [] {
        void* lib = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            gCurlFailure = why ? why : kCurlLibrary;
            return;
        }
        // Filled locally and copied to gCurl only when every symbol was found, so a partly
        // resolved table is never used.
        CurlLibrary loaded;
// The empty() test keeps the first missing name and ignores later ones.
#define FORGEFALL_CURL_LOAD(name)                                                               \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(::dlsym(lib, "curl_" #name));         \
    if (!loaded.name && gCurlFailure.empty()) gCurlFailure = std::string(kCurlLibrary) + " has no curl_" #name;
        FORGEFALL_CURL_FUNCTIONS(FORGEFALL_CURL_LOAD)
#undef FORGEFALL_CURL_LOAD
        if (gCurlFailure.empty()) {
            gCurl = loaded;  // stays loaded for the process
            gCurl.global_init(CURL_GLOBAL_DEFAULT);
        }
    });
    return gCurlFailure;
}

// The pointers are null until LoadCurl() has returned an empty string, so call that first.
const CurlLibrary& Api() { return gCurl; }
#endif

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative char values, which bytes above 127
    // can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Scheme and host of a URL as libcurl reads it, lower case (the host empty
// when there is none); false when it cannot be read at all.
bool SchemeAndHost(std::string_view url, std::string& scheme, std::string& host) {
#if defined(__EMSCRIPTEN__)
    (void)url, (void)scheme, (void)host;
    return false;  // no libcurl to read it, and nothing to send it with
#else
    if (!LoadCurl().empty()) return false;
    std::unique_ptr<CURLU, void (*)(CURLU*)> parts(Api().url(), Api().url_cleanup);
    if (!parts) return false;
    // A string_view need not end in a zero byte, which url_set needs.
    std::string text(url);
    // With flags 0 curl guesses no scheme, so "example.com" alone is refused.
    if (Api().url_set(parts.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    auto part = [&](CURLUPart which, std::string& out) {
        char* value = nullptr;
        // A part the URL lacks leaves `out` as it was, empty for the callers here; that is not an
        // error by itself.
        if (Api().url_get(parts.get(), which, &value, 0) == CURLUE_OK && value) out = value;
        Api().free(value);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    part(CURLUPART_SCHEME, scheme);
    part(CURLUPART_HOST, host);
    return !scheme.empty();
#endif
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, four plain decimal parts.
    int parts = 0;
    std::size_t at = 0;
    // `<=` lets a trailing dot yield one more, empty part: "127.0.0.1." reaches at = 10 = size and
    // is refused, as is an empty host. Without the dot, at ends one past size and the loop stops.
    while (at <= host.size()) {
        std::size_t end = host.find('.', at);
        if (end == std::string_view::npos) end = host.size();
        std::string_view part = host.substr(at, end - at);
        // Three digits at most also keeps `value` from overflowing.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255 || (parts == 0 && value != 127)) return false;
        ++parts;
        at = end + 1;
    }
    // Short forms fail here: "127.1" passes each check but has two parts.
    return parts == 4;
}

#if !defined(__EMSCRIPTEN__)
struct Exchange {
    HttpResponse* response;
    std::size_t headerBytes = 0;
};

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Called by curl for each header line. Returning anything but size * count makes curl abort the
// transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    // Counts across interim answers too; clearing the headers below does not reset it.
    exchange.headerBytes += line.size();
    if (exchange.headerBytes > kMaxHeaderBytes) return 0;  // aborts: no server needs this much
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // A status line starts a new answer: after "HTTP/1.1 100 Continue", the line "HTTP/1.1 200 OK"
    // empties the list again.
    if (line.size() >= 5 && EqualNoCase(line.substr(0, 5), "http/")) {
        exchange.response->headers.clear();  // an interim answer's headers are not the final ones
        return size * count;
    }
    // Splits at the first colon, so "X: a:b" keeps the value "a:b". The blank line closing the
    // header block has none and is skipped.
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return size * count;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    exchange.response->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return size * count;
}

// Claims every byte as handled, since a smaller count would fail the transfer.
std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Nonzero stops the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform reports as "cancelled".
// A null flag means it cannot be cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

#endif

}  // namespace

// The pointer refers into `headers` and is good only while that vector is unchanged.
const std::string* HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualNoCase(key, name)) return &value;
    return nullptr;
}

bool HttpClient::IsLoopbackUrl(std::string_view url) {
    std::string scheme, host;
    return SchemeAndHost(url, scheme, host) && IsLoopbackHost(host);
}

std::string HttpClient::CheckUrl(std::string_view url) {
    std::string scheme, host;
    if (url.empty()) return "no address";
#if defined(__EMSCRIPTEN__)
    return "no HTTP client in the browser";
#else
    // Checked before parsing, because SchemeAndHost also returns false when the library is missing
    // and the reason would read as a bad address.
    if (const std::string& missing = LoadCurl(); !missing.empty()) return "no HTTP client (" + missing + ")";
#endif
    if (!SchemeAndHost(url, scheme, host)) return "not a web address";
    if (scheme != "https" && scheme != "http") return "only https:// addresses are used";
    if (host.empty()) return "no host in the address";
    if (scheme == "https") return "";
    return IsLoopbackHost(host) ? "" : "plain http:// only to a loopback address; use https://";
}

HttpResponse HttpClient::Perform(const HttpRequest& request) {
    HttpResponse response;
    if (std::string why = CheckUrl(request.url); !why.empty()) {
        response.error = why;
        return response;
    }
#if defined(__EMSCRIPTEN__)
    response.error = "no HTTP client in the browser";
    return response;
#else
    // The table is filled by now: CheckUrl returns a reason whenever loading failed.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(Api().easy_init(), Api().easy_cleanup);
    if (!curl) {
        response.error = "no HTTP client";
        return response;
    }
    const bool loopback = IsLoopbackUrl(request.url);
    CURL* c = curl.get();
    char error[CURL_ERROR_SIZE] = "";
    Exchange exchange{&response};
    Api().easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // Holds curl itself to the rule CheckUrl applied.
    Api().easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
    // A redirect therefore comes back as an ordinary answer with its 3xx status.
    Api().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    Api().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    Api().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (loopback) Api().easy_setopt(c, CURLOPT_NOPROXY, "*");
    Api().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    Api().easy_setopt(c, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    // Keeps curl from using signals for timeouts, which would be unsafe on worker threads.
    Api().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    Api().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    Api().easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    Api().easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
    Api().easy_setopt(c, CURLOPT_WRITEFUNCTION, &DiscardBody);
    // Progress calls are off by default; without this OnProgress would never see a cancel.
    Api().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    Api().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    Api().easy_setopt(c, CURLOPT_XFERINFODATA, request.cancel);
    if (request.method == "HEAD") {
        Api().easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
        Api().easy_setopt(c, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying, so the request must stay unchanged until
        // Perform returns. The explicit size lets a body contain zero bytes.
        Api().easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        Api().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    } else {
        // Any other method string is sent as GET.
        Api().easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    // "Expect: 100-continue" would cost a round trip per batch for nothing.
    curl_slist* headers = Api().slist_append(nullptr, "Expect:");
    for (const std::string& h : request.headers) headers = Api().slist_append(headers, h.c_str());
    Api().easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    CURLcode code = Api().easy_perform(c);
    // Freed only after the transfer, as curl reads the list while sending.
    Api().slist_free_all(headers);
    Api().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_OK) {
        // Set for a 404 or 500 too; callers judge `status` themselves.
        response.answered = true;
    } else {
        // Prefers curl's detailed message and falls back to the generic text for the code when the
        // buffer is empty.
        response.error = code == CURLE_ABORTED_BY_CALLBACK ? "cancelled"
                         : error[0]                        ? error
                                                           : Api().easy_strerror(code);
        // A transfer can fail after its headers came in, say a timeout midway through a 200;
        // clearing both keeps that from looking like an answer.
        response.status = 0;
        response.headers.clear();
    }
    return response;
#endif
}

}  // namespace engine::net
