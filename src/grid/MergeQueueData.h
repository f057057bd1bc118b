// MergeQueueData: the merge data asset of a level, a component on a template
// object that the level template refers to. It answers which item template
// shows an item level (the item ladder), how much health an item of a level
// has, how much gold it earns, and which obstacle templates the level uses. It
// also holds the three upgrades bought with gold during a level — the level of
// the items that refill the grid, health and income — which are not saved:
// Initialize puts them back to upgrade level 1 each time a level is built.
//
// Money is unsigned 64-bit; a float amount becomes money through ToMoney,
// which truncates toward zero and clamps instead of overflowing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

class MergeQueueData : public engine::Component {
    ENGINE_COMPONENT(MergeQueueData)

public:
    // Two ends of a range, both inclusive.
    struct FloatRange {
        float min = 0;
        float max = 0;
        template <class V>
        void Reflect(V& v) {
            v("min", min, engine::kRequired);
            v("max", max, engine::kRequired);
        }
    };
    struct IntRange {
        int min = 1;
        int max = 1;
        template <class V>
        void Reflect(V& v) {
            v("min", min, engine::kRequired);
            v("max", max, engine::kRequired);
        }
    };

    // One rung of the item ladder: the template shown for a span of levels.
    struct Range {
        FloatRange levelsRange;
        engine::Ref<engine::GameObject> prefab;

        // levelsRange.min <= level <= levelsRange.max, compared as floats.
        bool IsInRange(int level) const;

        template <class V>
        void Reflect(V& v) {
            v("levelsRange", levelsRange, engine::kRequired);
            v("prefab", prefab, engine::kRequired);
        }
    };

    // A purchasable upgrade whose value grows linearly from valueRange.min at
    // the first upgrade level to valueRange.max at the last. The upgrade
    // buttons hold a pointer to one, so it is a reference record.
    class Upgrade {
    public:
        FloatRange valueRange;
        IntRange levelsRange;
        // Price of one upgrade level.
        std::uint64_t initialPrice = 0;
        int currentLevel = 1;

        int CurrentLevel() const { return currentLevel; }
        // Linear in the current level, clamped to valueRange; a levelsRange
        // with max <= min has no slope and gives valueRange.min.
        float Value() const;
        // initialPrice x currentLevel, saturating; 0 below level 1.
        std::uint64_t Price() const;
        bool IsLastLevel() const { return currentLevel >= levelsRange.max; }
        void SetCurrentLevel(int level) { currentLevel = level; }
        // One level up, never past levelsRange.max.
        void LevelUp();
        void Reset() { currentLevel = 1; }

        template <class V>
        void Reflect(V& v) {
            v("valueRange", valueRange, engine::kRequired);
            v("levelsRange", levelsRange, engine::kRequired);
            v("initialPrice", initialPrice, engine::kRequired);
            v("currentLevel", currentLevel);
        }
    };

    // The item ladder, searched in order.
    std::vector<Range> ranges;
    // Index 0: the common obstacle; index 1: the one that grows more likely as
    // the level goes on.
    std::vector<engine::Ref<engine::GameObject>> obstacles;
    // Refill count at which the obstacle placement chance reaches its top.
    int obstaclesMaxRefillsCount = 15;
    // Obstacle cap of one obstacle fill.
    int obstaclesMaxCount = 5;
    Upgrade initialPrefabLevel;
    Upgrade healthStep;
    Upgrade incomeStep;

    // The level number given to the items that refill the grid.
    int InitialLevel() const { return initialPrefabLevel.currentLevel; }
    // The template for an item level. With alwaysNew a level past the ladder's
    // length wraps (level mod entries). When no entry covers the level the
    // error "No prefab found for this level" is logged and the last entry's
    // template is offered, so a merge always has an item to make; nullptr only
    // for an empty ladder.
    engine::GameObject* GetPrefab(int level, bool alwaysNew) const;
    // The template for the refill upgrade's value, truncated toward zero.
    engine::GameObject* GetInitialPrefab() const;
    float GetHealth(int level) const;
    std::uint64_t GetIncome(int level) const;
    // All three upgrades back to level 1.
    void Initialize();
    // The refill level went up by an upgrade: the level shows it on its grid at once.
    engine::Sink<>& OnInitialLevelRaised() { return onInitialLevelRaised_; }
    // Raises OnInitialLevelRaised when the refill level went up.
    void UpgradeInitialLevel();
    void UpgradeHealth() { healthStep.LevelUp(); }
    void UpgradeIncome() { incomeStep.LevelUp(); }

    // What is wrong with the authored data, each problem starting with the
    // field's path ("ranges[1].prefab: ..."); empty when it is fit. For the
    // data loader, which refuses an asset with problems (an empty ladder
    // among them).
    std::vector<std::string> Validate() const;

    // A float amount as money: truncated toward zero and clamped to
    // [0, 2^64 - 1]; NaN is 0.
    static std::uint64_t ToMoney(float amount);

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("ranges", ranges, engine::kRequired);
        v("obstacles", obstacles);
        v("obstaclesMaxRefillsCount", obstaclesMaxRefillsCount);
        v("obstaclesMaxCount", obstaclesMaxCount);
        v("initialPrefabLevel", initialPrefabLevel, engine::kRequired);
        v("healthStep", healthStep, engine::kRequired);
        v("incomeStep", incomeStep, engine::kRequired);
    }

private:
    engine::Event<> onInitialLevelRaised_;
};
