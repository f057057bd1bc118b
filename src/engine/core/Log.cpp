#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

namespace {
// The thread that runs main, which is the one that runs the program's static
// initialisers: sinks run there. Not whichever thread logs first, as a
// start-up worker may.
const std::thread::id gMainThread = std::this_thread::get_id();

struct State {
    // Read on any thread, so atomic; set on the main thread.
    std::atomic<LogLevel> minimum{LogLevel::Info};
    std::atomic<bool> toStderr{true};
    int nextId = 0;
    std::map<int, Log::Sink> sinks;
    std::thread::id mainThread = gMainThread;
    std::mutex queuedMutex;
    std::vector<LogLine> queued;  // written on other threads, not yet given to the sinks
    std::mutex stderrMutex;
    int stderrHeld = 0;
    std::vector<std::string> heldLines;  // for stderr, while it is held
};
// Built on first use, so a line written during static initialisation elsewhere finds a ready
// state.
State& S() {
    static State s;
    return s;
}
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

namespace {
void Deliver(const LogLine& line) {
    // Copy so a sink may add or remove sinks.
    auto sinks = S().sinks;
    for (auto& [id, sink] : sinks) sink(line);
}
}  // namespace

void Log::Write(LogLevel level, std::string_view tag, std::string text) {
    if (!Enabled(level)) return;
    LogLine line{level, std::string(tag), std::move(text)};
    if (S().toStderr) {
        std::lock_guard lock(S().stderrMutex);
        if (S().stderrHeld > 0)
            S().heldLines.push_back("[" + std::string(ToString(level)) + "] " + line.tag + ": " + line.text + "\n");
        else
            std::fprintf(stderr, "[%s] %s: %s\n", ToString(level), line.tag.c_str(), line.text.c_str());
    }
    if (std::this_thread::get_id() != S().mainThread) {
        std::lock_guard lock(S().queuedMutex);
        S().queued.push_back(std::move(line));
        return;
    }
    DeliverQueued();
    Deliver(line);
}

void Log::HoldStderr() {
    std::lock_guard lock(S().stderrMutex);
    ++S().stderrHeld;
}

void Log::ReleaseStderr() {
    std::lock_guard lock(S().stderrMutex);
    if (S().stderrHeld == 0 || --S().stderrHeld > 0) return;
    for (const std::string& text : S().heldLines) std::fputs(text.c_str(), stderr);
    S().heldLines.clear();
}

void Log::DeliverQueued() {
    if (std::this_thread::get_id() != S().mainThread) return;
    std::vector<LogLine> lines;
    {
        std::lock_guard lock(S().queuedMutex);
        lines.swap(S().queued);
    }
    for (const LogLine& line : lines) Deliver(line);
}

bool Log::Enabled(LogLevel level) { return level >= S().minimum; }
void Log::SetMinimumLevel(LogLevel level) { S().minimum = level; }
void Log::SetStderr(bool on) { S().toStderr = on; }

Log::SinkId Log::AddSink(Sink sink) {
    int id = ++S().nextId;
    S().sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(SinkId id) { S().sinks.erase(id); }

LogCapture::LogCapture() {
    // The sink holds this, so the destructor must remove it before lines_ goes away.
    id_ = Log::AddSink([this](const LogLine& l) { lines_.push_back(l); });
}
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

std::size_t LogCapture::Count(std::string_view text) const {
    std::size_t n = 0;
    // A line counts once, however often text occurs in it.
    for (const auto& l : lines_)
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

std::size_t LogCapture::CountAt(LogLevel level) const {
    std::size_t n = 0;
    for (const auto& l : lines_)
        if (l.level == level) ++n;
    return n;
}

}  // namespace engine
