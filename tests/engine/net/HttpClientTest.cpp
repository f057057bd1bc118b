// The HTTP client's address rule, and a request that a quitting game cuts
// short. Only 127.0.0.1 is ever contacted.
#include "engine/net/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using engine::net::HttpClient;

// Checks the address rule on its own, then that Perform applies it too.
TEST(HttpClient, OnlyHttpsOrPlainHttpToLoopbackIsAllowed) {
    struct Case {
        const char* url;
        bool allowed;
        bool loopback;
    };
    const Case cases[] = {
        {"https://collector.example/events", true, false},
        {"HTTPS://collector.example/", true, false},
        {"https://127.0.0.1:8443/", true, true},
        {"http://127.0.0.1:9/events", true, true},
        {"http://127.9.8.7/", true, true},
        {"http://localhost:9/", true, true},
        {"http://LOCALHOST/", true, true},
        {"http://[::1]:9/", true, true},
        {"http://collector.example/", false, false},
        {"http://127.0.0.1.collector.example/", false, false},
        {"http://128.0.0.1/", false, false},
        {"http://10.0.0.1/", false, false},
        {"http://[::2]/", false, false},
        {"ftp://127.0.0.1/", false, true},
        {"file:///etc/passwd", false, false},
        {"", false, false},
        {"no address at all", false, false},
    };
    for (const Case& c : cases) {
        // CheckUrl returns the reason for a refusal, and an empty text when the address is
        // allowed.
        EXPECT_EQ(HttpClient::CheckUrl(c.url).empty(), c.allowed)
            << c.url << ": " << HttpClient::CheckUrl(c.url);
        EXPECT_EQ(HttpClient::IsLoopbackUrl(c.url), c.loopback) << c.url;
    }
    engine::net::HttpRequest request;
    request.url = "http://collector.example/";
    const engine::net::HttpResponse refused = HttpClient::Perform(request);
    EXPECT_FALSE(refused.answered);
    EXPECT_NE(refused.error.find("plain http:// only to a loopback address"), std::string::npos)
        << refused.error;
}

// When a name occurs twice the first one wins, and "dates" finds nothing because the whole name
// must match.
TEST(HttpClient, HeaderNamesAreComparedWithoutCase) {
    engine::net::HttpResponse response;
    response.headers = {{"Content-Type", "text/plain"}, {"DATE", "first"}, {"date", "second"}};
    ASSERT_NE(response.Header("date"), nullptr);
    EXPECT_EQ(*response.Header("Date"), "first");
    EXPECT_EQ(response.Header("dates"), nullptr);
}

TEST(HttpClient, ACancelEndsARequestThatGetsNoAnswer) {
    // Listens, never accepts: the connection is made and the answer never comes.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname reads it back for the
    // URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    // Written by one thread while Perform reads it through the request's pointer, so it must be
    // atomic and outlive the call.
    std::atomic<bool> cancel{false};
    engine::net::HttpRequest request;
    request.method = "POST";
    request.body = "{}\n";
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    // Twice the 10 seconds allowed below, so a request that ended only by its timeout would fail
    // the test.
    request.totalTimeoutMs = 20000;
    request.cancel = &cancel;
    const auto started = std::chrono::steady_clock::now();
    std::thread quitting([&] {
        // Gives the request time to connect and start waiting before the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    const engine::net::HttpResponse response = HttpClient::Perform(request);
    // A thread still joinable when destroyed ends the program, so the join comes before the
    // checks.
    quitting.join();
    ::close(listener);
    EXPECT_FALSE(response.answered);
    EXPECT_EQ(response.error, "cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "the cancel was not heard";
}

}  // namespace
