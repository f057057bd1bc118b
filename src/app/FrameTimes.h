// --frame-times FILE: one line per presented frame, for tools/plot-frames and
// bench/run --compare. The file is text:
//   # forgefall frame times: frame cpu_ms present_ms phase
//   0 41.203 63.877 grid
// `cpu_ms` is the main thread's CPU time from the frame's start until it is
// handed to the present, `present_ms` the wall time from the frame's start
// until the rasteriser has finished it; `phase` is what the player sees:
// grid (choosing a drag), fall (a fused item falling) or finish (the item at
// the finish, the level's end and its windows).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace forgefall {

// The phase of the level in `scene` this frame.
std::string_view LevelPhase(const engine::Scene& scene);

class FrameTimesFile {
public:
    explicit FrameTimesFile(const std::string& path);
    ~FrameTimesFile();
    FrameTimesFile(const FrameTimesFile&) = delete;
    FrameTimesFile& operator=(const FrameTimesFile&) = delete;

    bool ok() const { return file_ != nullptr && !failed_; }
    void Add(long frame, double cpuSeconds, double presentSeconds, std::string_view phase);
    // Flushes and closes; false when a write failed.
    bool Finish();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace forgefall
