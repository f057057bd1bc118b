// FramePacer: holds a window to its target frame rate. Each frame ends at a
// deadline one period after the previous one; a frame that overran starts a
// fresh schedule instead of rushing the next frames to catch up. Pure
// arithmetic on the times it is given, so it is tested without a clock.
#pragma once

namespace engine::platform {

class FramePacer {
public:
    // fps <= 0: no cap.
    void SetTargetFrameRate(int fps);
    int targetFrameRate() const { return fps_; }
    // Call when a frame's work is done at `now` (seconds); returns how long
    // to wait before presenting the next one (0 when late or uncapped).
    double WaitTime(double now);

private:
    int fps_ = 60;
    double deadline_ = -1;
};

}  // namespace engine::platform
