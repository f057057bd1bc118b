/*
 * Answers the merge's number questions from the authored asset: which template stands for a level,
 * and what health, gold and upgrade prices follow from it. Upgrade values come out as floats, so
 * those that become a level or money first pass through a conversion that clamps them. The only
 * state changed here is the three upgrade levels, and raising the refill level also raises an
 * event when the level really moved.
 */
#include "grid/MergeQueueData.h"

#include <cmath>
#include <limits>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace {

// Truncates toward zero, clamped to int's range; NaN is 0. A plain cast of an
// out-of-range float is undefined.
int ToInt(float v) {
    if (std::isnan(v)) return 0;
    // The bound is 2^31, which a float holds exactly; int's maximum itself would round up to it.
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

bool MergeQueueData::Range::IsInRange(int level) const {
    auto l = static_cast<float>(level);
    return levelsRange.min <= l && l <= levelsRange.max;
}

float MergeQueueData::Upgrade::Value() const {
    float t = 0;
    if (levelsRange.max > levelsRange.min) {
        // Levels 1 to 11 at level 6 give t = 0.5, so a value range of 10 to 20 yields 15. Both
        // ends become floats before the subtraction, so ends far apart cannot overflow int.
        t = (static_cast<float>(currentLevel) - static_cast<float>(levelsRange.min)) /
            (static_cast<float>(levelsRange.max) - static_cast<float>(levelsRange.min));
        t = engine::math::Clamp01(t);
    }
    return valueRange.min + (valueRange.max - valueRange.min) * t;
}

std::uint64_t MergeQueueData::Upgrade::Price() const {
    if (currentLevel <= 0) return 0;
    auto level = static_cast<std::uint64_t>(currentLevel);
    // Dividing the limit tests for overflow without causing it. The check above keeps the divisor
    // from being zero.
    if (initialPrice > std::numeric_limits<std::uint64_t>::max() / level)
        return std::numeric_limits<std::uint64_t>::max();
    return initialPrice * level;
}

void MergeQueueData::Upgrade::LevelUp() {
    // Written so that a level at int's top cannot overflow.
    currentLevel = currentLevel >= levelsRange.max ? levelsRange.max : currentLevel + 1;
}

engine::GameObject* MergeQueueData::GetPrefab(int level, bool alwaysNew) const {
    const int count = static_cast<int>(ranges.size());
    // With 5 entries, level 7 is looked up as 2, while 5 stays 5. Only the lookup sees the wrapped
    // number; the caller's level is unchanged.
    if (alwaysNew && count > 0 && level > count) level %= count;
    // The first match wins, so the order of the entries decides between overlapping spans.
    for (const Range& range : ranges)
        if (range.IsInRange(level)) return range.prefab.Get();
    engine::Log::Error("grid", "No prefab found for this level");
    return ranges.empty() ? nullptr : ranges.back().prefab.Get();
}

engine::GameObject* MergeQueueData::GetInitialPrefab() const {
    return GetPrefab(ToInt(initialPrefabLevel.Value()), true);
}

float MergeQueueData::GetHealth(int level) const {
    // Each level adds a tenth of the step: level 5 with a step of 20 gives 1.5 x 20 = 30.
    return (static_cast<float>(level) * 0.1f + 1.0f) * healthStep.Value();
}

std::uint64_t MergeQueueData::GetIncome(int level) const {
    return ToMoney((static_cast<float>(level) * 0.1f + 1.0f) * incomeStep.Value());
}

void MergeQueueData::UpgradeInitialLevel() {
    const int before = initialPrefabLevel.currentLevel;
    initialPrefabLevel.LevelUp();
    // At the top LevelUp leaves the level as it was, and then listeners hear nothing.
    if (initialPrefabLevel.currentLevel != before) onInitialLevelRaised_.Raise();
}

void MergeQueueData::Initialize() {
    initialPrefabLevel.Reset();
    healthStep.Reset();
    incomeStep.Reset();
}

std::vector<std::string> MergeQueueData::Validate() const {
    std::vector<std::string> problems;
    if (ranges.empty())
        problems.push_back("ranges: the item ladder is empty; it needs at least one entry");
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        if (!r.prefab)
            problems.push_back(engine::Format("ranges[{0}].prefab: no item template", i));
        // Negated so that a NaN end is reported too.
        if (!(r.levelsRange.min <= r.levelsRange.max))
            problems.push_back(engine::Format(
                "ranges[{0}].levelsRange: min {1} is above max {2}, so the entry covers no level",
                i, r.levelsRange.min, r.levelsRange.max));
    }
    return problems;
}

std::uint64_t MergeQueueData::ToMoney(float amount) {
    // 2^64 is exact as a float; everything below it converts without overflow.
    constexpr float kLimit = 18446744073709551616.0f;
    if (!(amount > 0)) return 0;  // NaN, zero and negatives
    if (amount >= kLimit) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(amount);
}
