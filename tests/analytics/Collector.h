// The loopback analytics collector (tools/analytics-collector) as a test runs
// it: started in a scratch folder of its own with a script of statuses, and
// stopped (and waited for) when the test is done; it also stops by itself
// after a few seconds whatever happens.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace analytics_test {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class Collector {
public:
    // `statuses`: "500,200"; empty answers 200 to everything.
    Collector(std::filesystem::path dir, std::string statuses = "", int seconds = 20)
        : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        std::vector<std::string> args = {FORGEFALL_COLLECTOR_PROGRAM,
                                         "--port-file",
                                         (dir_ / "port").string(),
                                         "--record",
                                         (dir_ / "received.jsonl").string(),
                                         "--requests",
                                         (dir_ / "requests.txt").string(),
                                         "--seconds",
                                         std::to_string(seconds)};
        if (!statuses.empty()) {
            args.push_back("--statuses");
            args.push_back(statuses);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            std::istringstream(ReadAll(dir_ / "port")) >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Collector() { Stop(); }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    bool Listening() const { return port_ != 0; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }
    // The lines of every batch answered with a 2xx, as they came.
    std::vector<std::string> Received() const {
        return SplitLines(ReadAll(dir_ / "received.jsonl"));
    }
    // One line per request: "N METHOD PATH STATUS lines=L auth=VALUE".
    std::vector<std::string> Requests() const { return SplitLines(ReadAll(dir_ / "requests.txt")); }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace analytics_test
