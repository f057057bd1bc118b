/*
 * Names the level's phase in a frame and appends that frame's times to a text file. LevelPhase
 * asks the level flow first and the items second. FrameTimesFile keeps going after a failed write
 * and remembers it in failed_, so the caller learns of it from Finish.
 */
#include "app/FrameTimes.h"

#include "engine/core/Scene.h"
#include "flow/LevelController.h"
#include "items/Item.h"

namespace forgefall {

std::string_view LevelPhase(const engine::Scene& scene) {
    const ::LevelController* flow = ::LevelController::Instance;
    if (flow && (flow->IsLevelCompleted() || flow->IsLevelFailed())) return "finish";
    bool falling = false;
    // An item at the finish outranks a falling one, so the flag counts only after the whole loop.
    for (const ::Item* item : scene.FindObjectsOfType<::Item>()) {
        if (item->CurrentState() == ::Item::State::OnFinish) return "finish";
        if (item->CurrentState() == ::Item::State::Fall) falling = true;
    }
    return falling ? "fall" : "grid";
}

FrameTimesFile::FrameTimesFile(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
    if (file_ && std::fputs("# forgefall frame times: frame cpu_ms present_ms phase\n", file_) < 0)
        failed_ = true;
}

FrameTimesFile::~FrameTimesFile() {
    if (file_) std::fclose(file_);
}

void FrameTimesFile::Add(long frame, double cpuSeconds, double presentSeconds,
                         std::string_view phase) {
    if (!file_) return;
    if (std::fprintf(file_, "%ld %.3f %.3f %.*s\n", frame, cpuSeconds * 1e3, presentSeconds * 1e3,
                     static_cast<int>(phase.size()), phase.data()) < 0)
        failed_ = true;
}

bool FrameTimesFile::Finish() {
    if (!file_) return false;
    // Writes are buffered, so a full disk may show only here.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

}  // namespace forgefall
