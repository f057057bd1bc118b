// analytics-collector: listens on 127.0.0.1 only, records the batches of
// analytics lines it is sent and answers with a scripted sequence of statuses.
//
//   analytics-collector --port-file FILE --record FILE [--requests FILE]
//                       [--statuses 500,200] [--seconds S] [--max-requests N]
//
// It picks a free port and writes it to the port file once it listens. The
// bodies of requests it answers with a 2xx are appended to the record file as
// they came; every request gets a line in the requests file: its number, the
// method, the path, the status answered, the body's line count and the
// Authorization header (or "-"). The n-th request gets the n-th status, the
// last one repeating (200 when none are given). It stops after S seconds
// (default 60), after N requests, or on SIGTERM/SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The handler's store and the loops' reads share no lock, so the flag has the one type the
// language lets a handler write. The loops in main and ReadRequest test it between waits.
volatile sig_atomic_t stopRequested = 0;
void OnSignal(int) {
    stopRequested = 1;
}

// Caps the announced body length, and also the headers and body buffered together while a request
// is still incomplete.
constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

// Defaults carry meaning here: an empty requestsFile turns that log off, no statuses means 200 for
// each request, and a negative maxRequests means no limit.
struct Options {
    std::string portFile, recordFile, requestsFile;
    std::vector<int> statuses;
    double seconds = 60;
    long maxRequests = -1;
};

[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr, "analytics-collector: %s\n", why.c_str());
    std::fprintf(stderr,
                 "usage: analytics-collector --port-file FILE --record FILE [--requests FILE] "
                 "[--statuses 500,200] "
                 "[--seconds S] [--max-requests N]\n");
    std::exit(2);
}

// Arguments are taken in pairs, name then value, so a name at the very end is refused before it is
// even looked up.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) Usage(a + ": needs a value");
        std::string v = argv[++i];
        // The std::sto* calls throw on text that is no number and on values out of range, and both
        // end in the one message below. Usage exits rather than throws, so its own messages never
        // land in that catch.
        try {
            if (a == "--port-file") {
                o.portFile = v;
            } else if (a == "--record") {
                o.recordFile = v;
            } else if (a == "--requests") {
                o.requestsFile = v;
            } else if (a == "--seconds") {
                o.seconds = std::stod(v);
            } else if (a == "--max-requests") {
                o.maxRequests = std::stol(v);
            } else if (a == "--statuses") {
                // With "500,200" the pieces are 0..3 and 4..7, then at becomes 8 and the loop
                // ends. The <= matters: a trailing comma leaves an empty last piece, which
                // std::stoi rejects instead of it being skipped silently.
                for (std::size_t at = 0; at <= v.size();) {
                    std::size_t end = std::min(v.find(',', at), v.size());
                    int status = std::stoi(v.substr(at, end - at));
                    if (status < 100 || status > 599)
                        Usage("--statuses: " + v + ": not HTTP statuses");
                    o.statuses.push_back(status);
                    at = end + 1;
                }
            } else {
                Usage(a + ": unknown option");
            }
        } catch (const std::exception&) {
            Usage(a + ": " + v + ": not a number");
        }
    }
    if (o.portFile.empty() || o.recordFile.empty()) Usage("--port-file and --record are needed");
    return o;
}

// The phrase only decorates the status line, so a status without an entry still gets a valid
// answer.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 408:
            return "Request Timeout";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string Lower(std::string s) {
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // above 127 can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Request {
    // The "-" stays when no Authorization header comes, so a line in the requests file always has
    // that field.
    std::string method, path, authorization = "-", body;
};

// Reads one request until `deadline`; false when it does not come whole.
bool ReadRequest(int client, std::chrono::steady_clock::time_point deadline, Request& request) {
    // Collects all that has arrived, since one recv may bring part of the headers or the headers
    // along with some of the body.
    std::string data;
    std::size_t headerEnd = std::string::npos;
    // Stays 0 without a Content-Length header, which makes the request complete as soon as its
    // headers end.
    std::size_t length = 0;
    char buffer[65536];
    for (;;) {
        // The headers are parsed once. Until then the search starts from the beginning again, so a
        // blank line split between two reads is still found.
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string head = data.substr(0, headerEnd);
                std::size_t lineEnd = head.find("\r\n");
                std::string first = head.substr(0, lineEnd);
                // The path lies between the first and the last space: "POST /a HTTP/1.1" gives
                // POST and /a. With fewer than two spaces there is no path and the request is
                // dropped.
                std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
                if (s1 == std::string::npos || s2 == s1) return false;
                request.method = first.substr(0, s1);
                request.path = first.substr(s1 + 1, s2 - s1 - 1);
                // Here at points to the CRLF before a header line, hence the step of 2. After the
                // last line end is npos, which ends the loop.
                for (std::size_t at = lineEnd; at != std::string::npos && at < head.size();) {
                    at += 2;
                    std::size_t end = head.find("\r\n", at);
                    std::string line =
                        head.substr(at, end == std::string::npos ? std::string::npos : end - at);
                    at = end;
                    // Cutting at the first colon keeps later colons in the value.
                    std::size_t colon = line.find(':');
                    if (colon == std::string::npos) continue;
                    std::string name = Lower(line.substr(0, colon));
                    std::string value = line.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                    if (name == "content-length") length = std::strtoul(value.c_str(), nullptr, 10);
                    if (name == "authorization") request.authorization = value;
                }
                // Refused before waiting for the body. The limit also keeps the sum headerEnd + 4
                // + length below from overflowing.
                if (length > kMaxRequestBytes) return false;
            }
        }
        // Bytes after the announced length are ignored, because a connection serves one request
        // and is then closed.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) {
            request.body = data.substr(headerEnd + 4, length);
            return true;
        }
        if (data.size() > kMaxRequestBytes) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{client, POLLIN, 0};
        // Waiting at most a second at a time lets the loop look at stopRequested and the deadline
        // even when the client sends nothing.
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) {
            if (stopRequested) return false;
            continue;
        }
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // Zero means the client closed its side before the request was whole, which counts as a
        // failure like an error does.
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// Opens and closes the file on each call, so the text has left the stream's buffer when this
// returns. Binary mode keeps the body's bytes as they came.
void Append(const std::string& path, const std::string& text) {
    if (path.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    // No SA_RESTART is set and poll returns early on a signal anyway, so a stop request cuts the
    // current wait short.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The option has to be set before bind to have an effect on it.
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, which asks the system for a free one; getsockname then reads back which
    // one it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        std::perror("analytics-collector: cannot listen on 127.0.0.1");
        return 1;
    }
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    {
        // Renamed into place, so a reader never sees half a number.
        const std::string temporary = o.portFile + ".tmp";
        // The unnamed stream is destroyed at the end of this statement, so the number is flushed
        // and closed before the rename. As the socket already listens, a client may connect as
        // soon as it sees the port file.
        std::ofstream(temporary) << ntohs(address.sin_port) << "\n";
        std::filesystem::rename(temporary, o.portFile);
    }

    // Going through a double keeps fractions, so 0.5 seconds works. The steady clock is not moved
    // by changes to the system time.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(o.seconds));
    // Counts requests that came whole. A connection that fails in ReadRequest uses up neither a
    // status nor a part of maxRequests.
    long served = 0;
    while (!stopRequested && (o.maxRequests < 0 || served < o.maxRequests)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{listener, POLLIN, 0};
        // A signal that arrives between the loop's test and this poll does not interrupt it, so
        // the wait is kept to 200 ms.
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200))) <= 0) continue;
        int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        Request request;
        // Clients are served one after another, so a stalled one delays the rest for up to 10
        // seconds, or until the run ends if that is sooner.
        if (ReadRequest(client,
                        std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(10)),
                        request)) {
            // Uses the count before it is raised: with "500,200" the counts 0, 1 and 2 give 500,
            // 200 and 200.
            const int status = o.statuses.empty()
                                   ? 200
                                   : o.statuses[std::min<std::size_t>(
                                         static_cast<std::size_t>(served), o.statuses.size() - 1)];
            ++served;
            // A batch refused with a 500 and then sent again with a 200 is therefore recorded
            // once.
            if (status >= 200 && status < 300) Append(o.recordFile, request.body);
            // Counts newlines, so a last line without one is not included.
            const auto lines = std::count(request.body.begin(), request.body.end(), '\n');
            Append(o.requestsFile, std::to_string(served) + " " + request.method + " " +
                                       request.path + " " + std::to_string(status) +
                                       " lines=" + std::to_string(lines) +
                                       " auth=" + request.authorization + "\n");
            // Both files are written before the answer goes out, so a client that has its answer
            // can already read them.
            const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }
    ::close(listener);
    return 0;
}
