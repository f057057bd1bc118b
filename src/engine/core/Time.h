// Time: the clocks of the running scene, read by game code as statics.
//
// `deltaTime` is the scaled frame delta (the fixed delta inside a fixed step);
// `unscaledDeltaTime` ignores the time scale. Headless runs step the scene by
// a fixed simulated delta, so they are deterministic. `frameCount` is 0 during
// the first frame.
#pragma once

#include <cstdint>

namespace engine {

struct Clock {
    double time = 0;            // scaled seconds since start
    double unscaledTime = 0;    // unscaled seconds since start
    double realtime = 0;        // real seconds since start (unscaled)
    double fixedTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static std::int64_t frameCount();
    // Precise clocks for code that accumulates over long runs.
    static double timeAsDouble();
    static double unscaledTimeAsDouble();
};

}  // namespace engine
