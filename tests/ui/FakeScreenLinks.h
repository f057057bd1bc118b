// A stand-in for the level flow, the wallet and the haptics, recording what
// the screens ask of them. Installed for the life of the fake.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/ScreenLinks.h"

namespace uitest {

class FakeScreenLinks : public ScreenLinks {
public:
    FakeScreenLinks() { ScreenLinks::Set(this); }
    ~FakeScreenLinks() override { ScreenLinks::Set(nullptr); }

    int level = 1;
    bool bonus = false;
    bool onLevel = true;
    bool chestDue = false;
    std::uint64_t gold = 0;
    std::uint64_t gems = 0;
    std::uint64_t reward = 25;
    std::uint64_t multiplier = 3;
    int starts = 0, resets = 0, vibroToggles = 0, soundToggles = 0;
    engine::Event<> goldChanged;
    std::function<void()> onReset;  // what the level flow does on a reset (opens the HUD)

    int CurrentLevel() const override { return level; }
    bool IsBonusLevel() const override { return bonus; }
    bool IsOnLevel() const override { return onLevel; }
    void StartLevel() override {
        ++starts;
        onLevel = true;
    }
    void ResetLevel() override {
        ++resets;
        if (onReset) onReset();
    }
    bool InvokeChestSpawn() override { return chestDue; }

    std::uint64_t GoldAmount() const override { return gold; }
    void ReduceGold(std::uint64_t amount) override {
        gold = amount > gold ? 0 : gold - amount;
        goldChanged.Raise();
    }
    void SetGold(std::uint64_t amount) {
        gold = amount;
        goldChanged.Raise();
    }
    std::uint64_t LevelReward() const override { return reward; }
    std::uint64_t AdRewardMultiplier() const override { return multiplier; }
    void AddLevelReward(std::uint64_t m) override { gems += m * reward; }
    void AddLevelWithAdReward() override { gems += reward * multiplier; }
    engine::Sink<>* OnGoldChanged() override { return &goldChanged; }

    void ToggleVibro() override { ++vibroToggles; }
    void ToggleSound() override { ++soundToggles; }
};

}  // namespace uitest
