// Network time against a tiny HTTP server of the test's own on 127.0.0.1. The
// server answers a fixed number of connections with a canned response and
// stops by itself after a few seconds whatever happens.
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

// The test's thread constructs the server and sends the request, while Serve runs on a second
// thread and answers. Each object is good for one request, so a test that asks twice needs two
// servers.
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
        // Port 0 lets the system pick a free port, which getsockname reads back for Url. A fixed
        // number could clash with another program or a parallel test run.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Comes last because Serve uses the listener and the response at once. The socket already
        // listens by then, so a request that arrives before accept waits in the backlog and is not
        // refused.
        thread_ = std::thread([this] { Serve(); });
    }
    // The join comes before the close because Serve may still be polling the listener. A server
    // that was never called holds its test up here until the deadline, about five seconds.
    ~TinyHttpServer() {
        thread_.join();
        ::close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int Requests() const { return requests_; }
    // Read it after the client has had its answer: Serve stores the text before it sends the
    // response.
    const std::string& LastRequest() const { return lastRequest_; }

private:
    // After one connection the thread ends, so the destructor need not wait for the deadline. A
    // client that followed a redirect back to this server would get no second answer.
    static constexpr int kConnections = 1;
    static constexpr auto kLifetime = seconds(5);

    // Waits for `fd` to be readable until the server's deadline.
    bool Readable(int fd) const {
        // All waits share one deadline, so the time left shrinks from call to call and a client
        // that sends byte by byte cannot stretch the server's life.
        auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
        // poll takes a negative timeout as "wait for ever", so a deadline that has passed must
        // return before the call.
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Also true when the peer has hung up; the recv that follows then returns 0 or less and
        // ends its loop.
        return ::poll(&p, 1, static_cast<int>(left)) > 0;
    }

    void Serve() {
        // Set on the server's own thread, the one that reads it in Readable, so it needs no lock.
        deadline_ = steady_clock::now() + kLifetime;
        for (int served = 0; served < kConnections && Readable(listener_); ++served) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            std::string request;
            char buffer[1024];
            // A request may arrive in pieces, so the search runs over everything collected so far.
            // The blank line ends a GET, which has no body. If the client closes early or the time
            // runs out, the response is sent all the same.
            while (request.find("\r\n\r\n") == std::string::npos && Readable(client)) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            lastRequest_ = request;
            // The send below uses MSG_NOSIGNAL because a client that has already hung up would
            // otherwise raise SIGPIPE and end the whole test program.
            ++requests_;
            ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
            // Drops whatever the client still sends until recv reports its hang-up. Closing at
            // once would cut the promised body short, and the client would no longer face a body
            // that is still to come.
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
    // Atomic because a test may read it while Serve is still running.
    std::atomic<int> requests_{0};
    std::string lastRequest_;
};

// The instant that the good Date headers below spell out. Failure tests also use it as a start
// value, to see that it gets overwritten.
const Utilities::DateTime kServerDate =
    time_point_cast<Utilities::DateTime::duration>(sys_days(2026y / December / 22) + hours(23) + minutes(5));

// Each header passed in must bring its own CRLF, since the text is joined straight to
// Content-Length; an empty string adds no header. The length 5 is that of "hello".
std::string Response(const std::string& statusLine, const std::string& headers) {
    return statusLine + "\r\n" + headers + "Content-Length: 5\r\nConnection: close\r\n\r\nhello";
}

// Unsets the URL variable before and after each test, so that neither a value from the shell nor
// one left by an earlier test picks the server. The destructor puts fixed log settings back, Info
// and stderr on, and not the ones it found.
class NetworkTime : public ::testing::Test {
protected:
    NetworkTime() {
        engine::Log::SetStderr(false);
        engine::Log::SetMinimumLevel(engine::LogLevel::Debug);
        ::unsetenv("FORGEFALL_TIME_URL");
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
    // The second row also leaves out the blank after the colon and adds two at the end, so the
    // value has to be trimmed before it is read. In the third row the date is taken from the
    // redirect itself.
    const Case cases[] = {
        {"ok", Response("HTTP/1.1 200 OK", "Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n")},
        {"header name in any case", Response("HTTP/1.1 200 OK", "dAtE:Tue, 22 Dec 2026 23:05:00 GMT  \r\n")},
        {"a redirect is not followed", Response("HTTP/1.1 301 Moved", "Location: /elsewhere\r\n"
                                                                    "Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n")},
    };
    for (const Case& c : cases) {
        TinyHttpServer server(c.response);
        Utilities::DateTime date{};
        EXPECT_TRUE(Utilities::TryToGetDateTimeFromGoogle(server.Url(), date)) << c.what;
        EXPECT_EQ(date, kServerDate) << c.what;
        // rfind from position 0 can match only at the very start, so this asks whether the request
        // begins with that line.
        EXPECT_EQ(server.LastRequest().rfind("GET / HTTP/1.1\r\n", 0), 0u) << server.LastRequest();
    }
    TinyHttpServer server(cases[0].response);
    EXPECT_EQ(Utilities::GetDateTimeFromGoogle(server.Url()), kServerDate);
}

TEST_F(NetworkTime, TheBodyIsNotWaitedFor) {
    // Headers promise a megabyte that never comes; reading it would run into
    // the timeout and fail.
    TinyHttpServer server(
        "HTTP/1.1 200 OK\r\nDate: Tue, 22 Dec 2026 23:05:00 GMT\r\nContent-Length: 1048576\r\n\r\nstart", true);
    Utilities::DateTime date{};
    // Only 5 of the 1048576 promised bytes arrive and the server does not close first, so the
    // client has to stop by itself once it has the headers.
    EXPECT_TRUE(Utilities::TryToGetDateTimeFromGoogle(server.Url(), date));
    EXPECT_EQ(date, kServerDate);
}

// Runs each failure through both forms: the Try form gives false and resets its output to the
// default DateTime, while the plain form falls back to the clock of this machine.
TEST_F(NetworkTime, FailuresGiveFalseOrTheLocalClock) {
    // A port that was free a moment ago: nobody listens there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the address, so the port is 0 and bind picks a free one. It has to be read
    // back before the close.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    const std::string closedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    struct Case {
        const char* what;
        std::string response;  // empty: no server
        const char* warning;   // expected in a warning line, or null for none
    };
    // A warning is due when an answer came but held no usable time. No answer and a 500 count as
    // plain failures, and the 500 is refused although its Date header is good.
    const Case cases[] = {
        {"nobody listens", "", nullptr},
        {"server error", Response("HTTP/1.1 500 Internal Server Error", "Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n"),
         nullptr},
        {"no date header", Response("HTTP/1.1 200 OK", ""), "no date header"},
        {"unreadable date", Response("HTTP/1.1 200 OK", "Date: 2026-12-22 23:05:00\r\n"), "2026-12-22 23:05:00"},
    };
    for (const Case& c : cases) {
        for (bool tryForm : {true, false}) {
            // Made anew for each form because a server answers one request. emplace builds it in
            // place, since the atomic member keeps it from being copied or moved.
            std::optional<TinyHttpServer> server;
            if (!c.response.empty()) server.emplace(c.response);
            const std::string url = server ? server->Url() : closedUrl;
            // One capture serves all passes; without this the warnings of earlier rows would add
            // to the count.
            log.Clear();
            if (tryForm) {
                Utilities::DateTime date = kServerDate;
                EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle(url, date)) << c.what;
                EXPECT_EQ(date, Utilities::DateTime{}) << c.what;
                EXPECT_TRUE(log.Contains("Network time: requesting")) << c.what;
            } else {
                // The fallback has to lie between two readings of the clock taken around the call,
                // so no tolerance has to be chosen.
                auto before = system_clock::now();
                Utilities::DateTime date = Utilities::GetDateTimeFromGoogle(url);
                EXPECT_GE(date, before) << c.what;
                EXPECT_LE(date, system_clock::now()) << c.what;
                EXPECT_FALSE(log.Contains("Network time: requesting")) << c.what;  // steps only in the Try form
            }
            if (c.warning) {
                EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1u) << c.what;
                EXPECT_TRUE(log.Contains(c.warning)) << c.what;
            } else {
                EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 0u) << c.what;
                // Checks both ways: the Try form must log the failure, and the plain form must
                // not.
                EXPECT_EQ(tryForm, log.Contains("Network time failed")) << c.what;
            }
        }
    }
}

TEST_F(NetworkTime, TheServerComesFromTheEnvironmentAndNeverFromCode) {
    Utilities::DateTime date = kServerDate;
    EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle(date));
    EXPECT_TRUE(log.Contains("no time server set"));
    EXPECT_EQ(date, Utilities::DateTime{});

    {
        TinyHttpServer server(Response("HTTP/1.1 200 OK", "Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n"));
        ::setenv("FORGEFALL_TIME_URL", server.Url().c_str(), 1);
        // The request goes out inside get, so the server has to be alive until then. The pair
        // holds the success flag and the date.
        auto pending = Utilities::TryToGetDateTimeFromGoogleAsync();
        EXPECT_EQ(server.Requests(), 0);  // deferred until waited for
        EXPECT_EQ(pending.get(), std::make_pair(true, kServerDate));
    }
    {
        // The earlier server is gone with its block, and the 1 passed to setenv replaces its
        // address with the new one.
        TinyHttpServer server(Response("HTTP/1.1 200 OK", "Date: Tue, 22 Dec 2026 23:05:00 GMT\r\n"));
        ::setenv("FORGEFALL_TIME_URL", server.Url().c_str(), 1);
        EXPECT_EQ(Utilities::GetDateTimeFromGoogleAsync().get(), kServerDate);
    }
}

TEST_F(NetworkTime, OnlyWebAddressesAreFetched) {
    Utilities::DateTime date = kServerDate;
    // Another scheme fails like a dead server does: the result is false and the date is reset, not
    // left at its start value.
    EXPECT_FALSE(Utilities::TryToGetDateTimeFromGoogle("file:///etc/hostname", date));
    EXPECT_EQ(date, Utilities::DateTime{});
}

}  // namespace
