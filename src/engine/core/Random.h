// Random: one seeded generator for the whole game, so a run with the same seed
// and the same input plays the same. Its own algorithm (xoshiro128**) and its
// own conversions, so results are the same on every platform and library.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static void SetSeed(std::uint64_t seed);
    // Integer in [min, max); returns min when max <= min.
    static int Range(int min, int max);
    // Real in [min, max], both ends inclusive.
    static float Range(float min, float max);
    // Uniform value in [0, 1].
    static float Value();
    static std::uint32_t NextU32();
};

}  // namespace engine
