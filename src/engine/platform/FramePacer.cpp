#include "engine/platform/FramePacer.h"

namespace engine::platform {

void FramePacer::SetTargetFrameRate(int fps) {
    if (fps == fps_) return;
    fps_ = fps;
    deadline_ = -1;
}

double FramePacer::WaitTime(double now) {
    if (fps_ <= 0) return 0;
    double period = 1.0 / fps_;
    if (deadline_ < 0) deadline_ = now;
    deadline_ += period;
    if (deadline_ < now) {
        // Overran: the next frame gets a whole period from now.
        deadline_ = now;
        return 0;
    }
    return deadline_ - now;
}

}  // namespace engine::platform
