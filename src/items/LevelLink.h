// LevelLink: what the items, blocks and obstacles need from the live level and
// from the controllers around them, gathered in one place so these classes
// stand on their own.
//
// The level is read from LevelsGenerator::Instance->CurrentLevel() unless a
// hook replaces it; with no level every part reads null and the callers skip
// the step that needs it (a level torn down during a fall is not an error).
// Paying gold and the floating score text go through hooks that the program
// points at CurrencyController and the score text spawner; while a hook is
// empty the call does nothing, as for a singleton that is absent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Transform;
}
class MergeQueueData;
class VisualEffect;

class LevelLink {
public:
    // The parts of the live level the items use.
    struct View {
        ::MergeQueueData* mergeData = nullptr;
        // The level's own transform: exploded shards move under it.
        engine::Transform* transform = nullptr;
        engine::Transform* finish = nullptr;
        VisualEffect* meltPs = nullptr;
    };

    // Replaces the generator's level when set (tests, tools).
    static inline std::function<View()> level;
    // Adds gold to the wallet.
    static inline std::function<void(std::uint64_t)> increaseGold;
    // Shows a floating text at a world position.
    static inline std::function<void(engine::Vec3, engine::Color, const std::string&)>
        showScoreText;

    static View Current();
    static void IncreaseGold(std::uint64_t amount) {
        if (increaseGold) increaseGold(amount);
    }
    static void ShowScoreText(engine::Vec3 position, engine::Color color, const std::string& text) {
        if (showScoreText) showScoreText(position, color, text);
    }
    // Empties every hook.
    static void Reset();
};
