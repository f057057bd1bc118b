// Log: levelled, tagged lines delivered to pluggable sinks.
//
// The default sink writes to stderr; the platform adds the in-game console.
// Tests capture lines with LogCapture and assert on them instead of letting
// them scroll by. Lines below the minimum level are dropped before formatting.
//
// Any thread may write. Sinks run only on the main thread (the first to use
// the log): a line from another thread goes to stderr at once and to the sinks
// with the main thread's next line or DeliverQueued, which the frame loop calls
// once a frame. The settings (level, sinks, stderr) are main-thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Format.h"

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string tag;   // subsystem, e.g. "data", "save", "game"
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;
    using SinkId = int;

    static void Write(LogLevel level, std::string_view tag, std::string text);

    template <class... A>
    static void Debug(std::string_view tag, std::string_view pattern, const A&... args) {
        if (Enabled(LogLevel::Debug)) Write(LogLevel::Debug, tag, Format(pattern, args...));
    }
    template <class... A>
    static void Info(std::string_view tag, std::string_view pattern, const A&... args) {
        if (Enabled(LogLevel::Info)) Write(LogLevel::Info, tag, Format(pattern, args...));
    }
    template <class... A>
    static void Warning(std::string_view tag, std::string_view pattern, const A&... args) {
        if (Enabled(LogLevel::Warning)) Write(LogLevel::Warning, tag, Format(pattern, args...));
    }
    template <class... A>
    static void Error(std::string_view tag, std::string_view pattern, const A&... args) {
        if (Enabled(LogLevel::Error)) Write(LogLevel::Error, tag, Format(pattern, args...));
    }

    static bool Enabled(LogLevel level);
    static void SetMinimumLevel(LogLevel level);
    static SinkId AddSink(Sink sink);
    static void RemoveSink(SinkId id);
    // The stderr sink is on by default; headless tools and tests may mute it.
    static void SetStderr(bool on);
    // While a thread has pointed the process's stderr elsewhere (to hush a
    // system library's chatter), the log's own stderr lines wait, from every
    // thread, and are written in order when it is handed back. Nests.
    static void HoldStderr();
    static void ReleaseStderr();
    // Hands lines written on other threads to the sinks; on the main thread only.
    static void DeliverQueued();
};

const char* ToString(LogLevel level);

// Collects every line written while it lives (and still passes them on).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;          // any line containing text
    std::size_t Count(std::string_view text) const;      // lines containing text
    std::size_t CountAt(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    Log::SinkId id_;
};

}  // namespace engine
