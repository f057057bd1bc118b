/*
 * Gathers log lines through a sink that lives as long as the console, and draws them in an ImGui
 * window. The sink appends to lines_ and raises scrollToEnd_, which Draw consumes. Consoles form a
 * chain through previous_, which relies on their being destroyed in reverse order of creation.
 */
#include "engine/platform/LogConsole.h"

#include <imgui.h>

namespace engine::platform {

namespace {
LogConsole* current = nullptr;
}  // namespace

LogConsole* LogConsole::Current() { return current; }

// A capacity of 0 becomes 1, so the newest line is always kept.
LogConsole::LogConsole(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity), previous_(current) {
    current = this;
    sink_ = Log::AddSink([this](const LogLine& line) {
        lines_.push_back(line);
        while (lines_.size() > capacity_) lines_.pop_front();
        scrollToEnd_ = true;
    });
}

LogConsole::~LogConsole() {
    // The sink captured this, so it must not outlive the console.
    Log::RemoveSink(sink_);
    if (current == this) current = previous_;
}

void LogConsole::Draw() {
    if (!open || !ImGui::GetCurrentContext()) return;
    const ImGuiViewport* view = ImGui::GetMainViewport();
    // Below the top 110 pixels, where a developer menu's toggle sits.
    ImGui::SetNextWindowPos(ImVec2(view->WorkPos.x + 8, view->WorkPos.y + 110), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(view->WorkSize.x - 16, view->WorkSize.y * 0.4f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (!ImGui::Begin("Console", &open)) {
        // ImGui wants End even when Begin returns false, as for a collapsed window.
        ImGui::End();
        return;
    }
    if (ImGui::Button("Clear")) Clear();
    ImGui::SameLine();
    ImGui::TextDisabled("%d lines", static_cast<int>(lines_.size()));
    ImGui::Separator();
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    for (const LogLine& l : lines_) {
        ImVec4 color = l.level == LogLevel::Error     ? ImVec4(1.0f, 0.45f, 0.4f, 1)
                       : l.level == LogLevel::Warning ? ImVec4(1.0f, 0.85f, 0.4f, 1)
                       : l.level == LogLevel::Debug   ? ImVec4(0.6f, 0.6f, 0.6f, 1)
                                                      : ImVec4(0.92f, 0.92f, 0.92f, 1);
        ImGui::PushStyleColor(ImGuiCol_Text, color);
        // Unformatted, so a percent sign in a log line is shown as it is.
        ImGui::TextUnformatted(("[" + l.tag + "] " + l.text).c_str());
        ImGui::PopStyleColor();
    }
    // Scrolls only after new lines arrived, leaving the reader free to scroll back in between.
    if (scrollToEnd_) ImGui::SetScrollHereY(1.0f);
    scrollToEnd_ = false;
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace engine::platform
