// LogConsole: the in-game log. A Log sink that keeps the last lines written
// (oldest dropped first) and shows them in an immediate-GUI window, toggled
// with the backquote key or F1 (the platform forwards those) and open from
// the start with --dev. Keeping lines works without a GUI, so tests read them.
// The console made last is Current() while it lives, so tools (the developer
// menu) can open and close it without holding the platform.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "engine/core/Log.h"

namespace engine::platform {

class LogConsole {
public:
    explicit LogConsole(std::size_t capacity = 500);
    ~LogConsole();
    LogConsole(const LogConsole&) = delete;
    LogConsole& operator=(const LogConsole&) = delete;

    const std::deque<LogLine>& lines() const { return lines_; }
    std::size_t capacity() const { return capacity_; }
    void Clear() { lines_.clear(); }

    bool open = false;
    void Toggle() { open = !open; }
    static LogConsole* Current();
    // Draws the window when open; needs a current GUI frame.
    void Draw();

private:
    std::size_t capacity_;
    std::deque<LogLine> lines_;
    Log::SinkId sink_;
    bool scrollToEnd_ = true;
    LogConsole* previous_ = nullptr;
};

}  // namespace engine::platform
