// Runs the game as the options ask: in a window, or headless on a fixed
// simulated delta so runs are deterministic.
#pragma once

#include <functional>
#include <string>

#include "app/Autoplay.h"
#include "app/CommandLine.h"

namespace engine {
class Scene;
}

namespace forgefall {

// What a test may give a run besides its options: its own choice of drags for
// the bot, where the level lines go (stdout when empty), and a look at the
// scene at the start of every frame's input phase.
struct RunExtras {
    Strategy strategy;
    std::function<void(const std::string& line)> print;
    std::function<void(engine::Scene&)> everyFrame;
};

// The process exit code: 0 done, 1 the run failed (a stuck bot, an unwritable
// recording), 2 bad arguments or bad data.
int Run(const Options& options, const RunExtras& extras = {});

// The fixed frame delta of headless runs.
inline constexpr float kHeadlessDelta = 1.0f / 60.0f;

}  // namespace forgefall
