// Debug: lines drawn for developers (casts, bounds, paths). They are kept and
// shown only while development views are on (the platform turns them on with
// --dev); otherwise DrawLine costs a branch and draws nothing. A line lasts
// `duration` seconds of real time, or one rendered frame when 0.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class RenderQueue;

class Debug {
public:
    static void DrawLine(Vec3 from, Vec3 to, Color color = {}, float duration = 0, bool depthTest = true);
    static void DrawRay(Vec3 from, Vec3 direction, Color color = {}, float duration = 0, bool depthTest = true) {
        DrawLine(from, from + direction, color, duration, depthTest);
    }

    static bool developmentViews();
    static void SetDevelopmentViews(bool on);  // off also drops the pending lines

    // Moves the live lines into the queue at real time `now` (seconds) and
    // forgets the expired and one-frame ones. Called by the back ends.
    static void Collect(RenderQueue& queue, double now);
    static std::size_t pendingCount();
};

}  // namespace engine
