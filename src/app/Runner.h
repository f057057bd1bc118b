// Runs the game as the options ask: in a window, or headless on a fixed
// simulated delta so runs are deterministic.
#pragma once

#include "app/CommandLine.h"

namespace forgefall {

// The process exit code: 0 done, 2 bad arguments or bad data.
int Run(const Options& options);

// The fixed frame delta of headless runs.
inline constexpr float kHeadlessDelta = 1.0f / 60.0f;

}  // namespace forgefall
