// Network time against a tiny HTTP server of the test's own on 127.0.0.1. The
// server answers one connection with a canned response and stops by itself
// after a few seconds whatever happens.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "util/Utilities.h"

namespace {

using namespace std::chrono;

// The constructor binds and listens on the calling thread, so Url() is valid and a client can
// connect as soon as it returns, even before the worker accepts. The worker then answers on its
// own thread. Destruction waits for that thread, up to its five-second lifetime if no client ever
// comes.
class TinyHttpServer {
public:
    // `holdOpen`: keep each connection open after the response until the
    // client hangs up (or the deadline), as a server still sending a body does.
    explicit TinyHttpServer(std::string response, bool holdOpen = false)
        : response_(std::move(response)), holdOpen_(holdOpen) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; getsockname
        // then reads back which one it was.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because Serve uses the listener straight away.
        thread_ = std::thread([this] { Serve(); });
    }
    ~TinyHttpServer() {
        // Joined before the listener is closed, since the worker may still be polling that
        // descriptor.
        thread_.join();
        ::close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int Requests() const { return requests_; }
    const std::string& LastRequest() const { return lastRequest_; }

private:
    // One connection per server: a test that sends a second request needs a second server.
    static constexpr int kConnections = 1;
    static constexpr auto kLifetime = seconds(5);

    // Waits for `fd` to be readable until the server's deadline.
    bool Readable(int fd) const {
        auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
        // A negative timeout would make poll wait without end, so a deadline already past is
        // answered here.
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A hang-up also wakes poll, and the recv that follows then returns 0, which ends the
        // callers' loops.
        return ::poll(&p, 1, static_cast<int>(left)) > 0;
    }

    void Serve() {
        // One deadline covers accepting, reading and holding open together, so a stalled client
        // cannot keep the thread beyond it.
        deadline_ = steady_clock::now() + kLifetime;
        for (int served = 0; served < kConnections && Readable(listener_); ++served) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line that ends the headers. The search covers everything
            // received so far, because the four characters may be split between two reads.
            while (request.find("\r\n\r\n") == std::string::npos && Readable(client)) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // Stored and counted before the response goes out, so they are already set when the
            // client has its answer.
            lastRequest_ = request;
            ++requests_;
            ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
            // Reads and discards until the client closes or the deadline passes; only then is the
            // connection closed.
            if (holdOpen_)
                while (Readable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            ::close(client);
        }
    }

    std::string response_;
    bool holdOpen_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    steady_clock::time_point deadline_;
    std::atomic<int> requests_{0};
    std::string lastRequest_;
};

// The same instant as kDateLine below; the two must be changed together.
const Utilities::DateTime kServerDate = time_point_cast<Utilities::DateTime::duration>(
    sys_days(2026y / December / 22) + hours(23) + minutes(5));
const std::string kDateLine = "Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n";

// Each header passed in must end with its own CRLF, because the text is joined as it is. The
// length of 5 is announced without a body, as an answer to a HEAD request may do.
std::string Response(const std::string& statusLine, const std::string& headers) {
    return statusLine + "\r\n" + headers + "Content-Length: 5\r\nConnection: close\r\n\r\n";
}

// A port that was free a moment ago: nobody listens there.
std::string ClosedUrl() {
    // The socket is bound only to learn a port number and never listens. Once it is closed, a
    // connection to that port is refused.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// Gives each test a known start: quiet stderr, debug lines captured, no server in the environment
// and no failure streak. The streak lives in Utilities and outlasts a single test, so it has to be
// ended by a real success.
class NetworkTime : public ::testing::Test {
protected:
    NetworkTime() {
        engine::Log::SetStderr(false);
        // The tests read debug lines, which the Info level restored in the destructor would leave
        // out.
        engine::Log::SetMinimumLevel(engine::LogLevel::Debug);
        ::unsetenv("FORGEFALL_TIME_URL");
        // Every case starts outside a streak of failures.
        TinyHttpServer server(Response("HTTP/1.1 200 OK", kDateLine));
        // Called for its effect: a successful request ends any streak an earlier test left behind.
        Utilities::GetDateTimeFromGoogle(server.Url());
        // Drops what the setup request logged, so that it does not count in the tests.
        log.Clear();
    }
    ~NetworkTime() override {
        engine::Log::SetMinimumLevel(engine::LogLevel::Info);
        engine::Log::SetStderr(true);
        ::unsetenv("FORGEFALL_TIME_URL");
    }
    engine::LogCapture log;
};

TEST_F(NetworkTime, TheDateHeaderOfAnyAnswerIsTheTime) {
    struct Case {
        const char* what;
        std::string response;
    };
    // The redirect row carries a date of its own, and the server takes one connection only, so the
    // time must come from the first answer. In the last row the interim answer is dated 2001,
    // which must not win.
    const Case cases[] = {
        {"ok", Response("HTTP/1.1 200 OK", kDateLine)},
        {"header name in any case",
         Response("HTTP/1.1 200 OK", "dAtE:Tue, 22 Dec 2026 23:05:00 GMT  \r\n")},
        {"a redirect is not followed",
         Response("HTTP/1.1 301 Moved", "Location: /elsewhere\r\n" + kDateLine)},
        {"the final answer's date, not an interim one's",
         "HTTP/1.1 100 Continue\r\nDate: Mon, 01 Jan 2001 00:00:00 GMT\r\n\r\n" +
             Response("HTTP/1.1 200 OK", kDateLine)},
    };
    for (const Case& c : cases) {
        TinyHttpServer server(c.response);
        Utilities::DateTime date{};
        EXPECT_TRUE(Utilities::TryToGetDateTimeFromGoogle(server.Url(), date)) << c.what;
        EXPECT_EQ(date, kServerDate) << c.what;
        // rfind with position 0 tests for a prefix only. The client must ask with HEAD, as the
        // date is in the headers and no body is needed.
        EXPECT_EQ(server.LastRequest().rfind("HEAD / HTTP/1.1\r\n", 0), 0u) << server.LastRequest();
    }
    // The first row again through the form that returns the time directly; a fresh server is
    // needed because each one answers once.
    TinyHttpServer server(cases[0].response);
    EXPECT_EQ(Utilities::GetDateTimeFromGoogle(server.Url()), kServerDate);
    // The log has not been cleared since the setup, so this covers all the requests above.
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 0u);
}

TEST_F(NetworkTime, OnlyAnExactImfFixdateIsATime) {
    struct Case {
        const char* header;
        bool good;
    };
    const Case cases[] = {
        {"Tue, 22 Dec 2026 23:05:00 GMT", true},
        {"Thu, 29 Feb 2024 00:00:00 GMT", true},
        {"Thu, 31 Dec 2026 23:59:59 GMT", true},
        {"Mon, 22 Dec 2026 23:05:00 GMT", false},    // the day name is not that date's
        {"Tue, 22 Dec 2026 23:05:00 UTC", false},    // only GMT
        {"Tue, 22 Dec 2026 23:05:00", false},        // no zone
        {"Tue, 22 dec 2026 23:05:00 GMT", false},    // names are case-sensitive
        {"Tue, 2 Dec 2026 23:05:00 GMT", false},     // two-digit day
        {"Tue, 22 Dec 26 23:05:00 GMT", false},      // four-digit year
        {"Tuesday, 22-Dec-26 23:05:00 GMT", false},  // the obsolete RFC 850 form
        {"Tue Dec 22 23:05:00 2026", false},         // the obsolete asctime form
        {"Tue, 22 Dec 2026 24:00:00 GMT", false},    // no hour 24
        {"Tue, 22 Dec 2026 23:60:00 GMT", false},
        {"Fri, 30 Feb 2026 23:05:00 GMT", false},  // no such day
        {"Tue, 22 Dec 2026 23:05:00 GMT junk", false},
        {"Tue, 22 Dec 2026 23:5:00 GMT", false},
        {"Tue, 22 Dec 2026 +3:05:00 GMT", false},
        {"", false},
    };
    // The parser is tried directly first, without a network, so a failure here points at the
    // parser and not at the client.
    for (const Case& c : cases) {
        auto parsed = Utilities::ParseHttpDate(c.header);
        EXPECT_EQ(parsed.has_value(), c.good) << c.header;
    }
    EXPECT_EQ(Utilities::ParseHttpDate("Tue, 22 Dec 2026 23:05:00 GMT"), kServerDate);

    // Through a server: the header's value as the client reads it, and a
    // header too long to be a date at all.
    const std::string bad[] = {
        "Date: Mon, 22 Dec 2026 23:05:00 GMT\r\n",
        "Date: Tue, 22 Dec 2026 23:05:00 GMT" + std::string(40, 'x') + "\r\n",
        "Date: " + std::string(4000, '9') + "\r\n",
        "Dates: Tue, 22 Dec 2026 23:05:00 GMT\r\n",
        "X-Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n",
    };
    for (const std::string& header : bad) {
        TinyHttpServer server(Response("HTTP/1.1 200 OK", header));
        // Starts with a real date, so the check below shows that a failure resets the value and
        // does not merely leave it alone.
        Utilities::DateTime date = kServerDate;
        EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle(server.Url(), date))
            << header.substr(0, 60);
        EXPECT_EQ(date, Utilities::DateTime{});
    }
    // The oversized header is reported by its length. The log is not cleared in the loop, so the
    // line is still there at the end.
    EXPECT_TRUE(log.Contains("a date header of 4000 bytes"));
}

TEST_F(NetworkTime, TheBodyIsNotWaitedFor) {
    // Headers promise a megabyte that never comes; reading it would run into
    // the timeout and fail.
    TinyHttpServer server(
        "HTTP/1.1 200 OK\r\n" + kDateLine + "Content-Length: 1048576\r\n\r\nstart", true);
    // The server sends 5 of the promised 1048576 bytes and keeps the connection open, so success
    // depends on the client stopping after the headers.
    Utilities::DateTime date{};
    EXPECT_TRUE(Utilities::TryToGetDateTimeFromGoogle(server.Url(), date));
    EXPECT_EQ(date, kServerDate);
}

TEST_F(NetworkTime, FailuresGiveFalseOrTheLocalClockAndWarnOncePerStreak) {
    // Taken once, so the first row and the last check use the same dead address.
    const std::string closedUrl = ClosedUrl();
    struct Case {
        const char* what;
        std::string response;  // empty: no server
        const char* reason;    // in the debug line of the Try form
    };
    // The 500 answer carries a perfectly good date, which shows that a server error is refused for
    // its status and not for its header.
    const Case cases[] = {
        {"nobody listens", "", "Network time failed"},
        {"server error", Response("HTTP/1.1 500 Internal Server Error", kDateLine),
         "HTTP status 500"},
        {"no date header", Response("HTTP/1.1 200 OK", ""), "no date header"},
        {"unreadable date", Response("HTTP/1.1 200 OK", "Date: 2026-12-22 23:05:00\r\n"),
         "2026-12-22 23:05:00"},
    };
    bool first = true;
    for (const Case& c : cases) {
        // Both forms share one streak, so the table makes eight failures in a row and only the
        // very first may warn.
        for (bool tryForm : {true, false}) {
            // A server answers once, so each attempt gets its own; a row with an empty response
            // leaves this unset and uses the closed port.
            std::optional<TinyHttpServer> server;
            if (!c.response.empty()) server.emplace(c.response);
            const std::string url = server ? server->Url() : closedUrl;
            // Cleared for each attempt, so the counts below belong to one request alone.
            log.Clear();
            if (tryForm) {
                Utilities::DateTime date = kServerDate;
                EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle(url, date)) << c.what;
                EXPECT_EQ(date, Utilities::DateTime{}) << c.what;
                EXPECT_TRUE(log.Contains("Network time: requesting")) << c.what;
                EXPECT_TRUE(log.Contains(c.reason)) << c.what;
            } else {
                // The fallback is the local clock, so the result must lie between a reading before
                // the call and one after it.
                auto before = system_clock::now();
                Utilities::DateTime date = Utilities::GetDateTimeFromGoogle(url);
                EXPECT_GE(date, before) << c.what;
                EXPECT_LE(date, system_clock::now()) << c.what;
                EXPECT_EQ(log.CountAt(engine::LogLevel::Debug), 0u)
                    << c.what;  // steps only in the Try form
            }
            // The whole table is one streak: its first failure warns, no other.
            EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), first ? 1u : 0u) << c.what;
            first = false;
        }
    }
    // A success ends the streak; the next failure warns again.
    {
        TinyHttpServer server(Response("HTTP/1.1 200 OK", kDateLine));
        log.Clear();
        EXPECT_EQ(Utilities::GetDateTimeFromGoogle(server.Url()), kServerDate);
        // The first success after a streak is announced in the log.
        EXPECT_TRUE(log.Contains("answers again"));
    }
    log.Clear();
    Utilities::GetDateTimeFromGoogle(closedUrl);
    // The success above reset the streak, so this failure counts as a first one again.
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1u);
}

TEST_F(NetworkTime, TheServerComesFromTheEnvironmentAndTheAsyncFormsRunOffTheCallingThread) {
    Utilities::DateTime date = kServerDate;
    // The form without an address reads FORGEFALL_TIME_URL, which the fixture has unset, so it
    // fails before any request is made.
    EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle(date));
    EXPECT_TRUE(log.Contains("no time server set"));
    EXPECT_EQ(date, Utilities::DateTime{});

    {
        TinyHttpServer server(Response("HTTP/1.1 200 OK", kDateLine));
        ::setenv("FORGEFALL_TIME_URL", server.Url().c_str(), 1);
        // The variable is set before the call, since the worker may look it up at any time after
        // it starts.
        auto pending = Utilities::TryToGetDateTimeFromGoogleAsync();
        // Not deferred: it runs while nobody waits, so a frame can poll it.
        ASSERT_NE(pending.wait_for(seconds(0)), std::future_status::deferred);
        // Four seconds stay below the server's lifetime of five, so a slow request fails here
        // while the server is still up.
        ASSERT_EQ(pending.wait_for(seconds(4)), std::future_status::ready);
        EXPECT_EQ(server.Requests(), 1);
        EXPECT_EQ(pending.get(), std::make_pair(true, kServerDate));
    }
    {
        TinyHttpServer server(Response("HTTP/1.1 200 OK", kDateLine));
        ::setenv("FORGEFALL_TIME_URL", server.Url().c_str(), 1);
        // get() waits for the worker inside this block, so the server is still alive when the
        // request is made.
        EXPECT_EQ(Utilities::GetDateTimeFromGoogleAsync().get(), kServerDate);
    }
    // The worker's debug lines reach the log's sinks on this thread.
    engine::Log::DeliverQueued();
    EXPECT_TRUE(log.Contains("Network time: response 200"));
}

TEST_F(NetworkTime, OnlySecureOrLoopbackAddressesAreFetched) {
    struct Case {
        const char* url;
        const char* reason;
    };
    // The scheme is checked as well as the host: ftp is refused even on the loopback address. The
    // host has to be compared whole, because 127.0.0.1.example.com only begins like a loopback
    // address and is an ordinary name.
    const Case cases[] = {
        {"file:///etc/hostname", "only https://"},
        {"ftp://127.0.0.1/", "only https://"},
        {"http://example.com/", "plain http:// only to a loopback address"},
        {"http://127.0.0.1.example.com/", "plain http:// only to a loopback address"},
        {"not a url", "not a web address"},
    };
    for (const Case& c : cases) {
        Utilities::DateTime date = kServerDate;
        // Cleared for each row, so the reason found below was logged for this address and not for
        // an earlier one.
        log.Clear();
        EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle(c.url, date)) << c.url;
        EXPECT_EQ(date, Utilities::DateTime{});
        EXPECT_TRUE(log.Contains(c.reason))
            << c.url << ": " << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
}

}  // namespace
