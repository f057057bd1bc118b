// ControllerLinks: the screens' links to the game's singletons
// (LevelController, CurrencyController, the sound and vibration
// switches' controllers). UI installs it when the interface is created,
// unless other links are installed already.
//
// Every call tolerates a missing singleton (the scene may lack one in tools
// and tests) and then answers a neutral value.
#pragma once

#include "economy/CurrencyController.h"
#include "effects/SoundController.h"
#include "effects/VibrationController.h"
#include "engine/core/Log.h"
#include "flow/LevelController.h"
#include "ui/ScreenLinks.h"

class ControllerLinks : public ScreenLinks {
public:
    int CurrentLevel() const override { return Level() ? Level()->CurrentLevel() : 1; }
    bool IsBonusLevel() const override { return Level() && Level()->IsBonusLevel(); }
    bool IsOnLevel() const override { return Level() && Level()->IsOnLevel(); }
    void StartLevel() override {
        if (Level()) Level()->StartLevel();
    }
    void ResetLevel() override {
        if (Level()) Level()->ResetLevel();
    }
    bool InvokeChestSpawn() override { return Level() && Level()->InvokeChestSpawn(); }

    std::uint64_t GoldAmount() const override { return Wallet() ? Wallet()->GoldAmount() : 0; }
    void ReduceGold(std::uint64_t amount) override {
        if (Wallet()) Wallet()->ReduceGold(amount);
    }
    std::uint64_t LevelReward() const override { return Wallet() ? Wallet()->LevelReward() : 0; }
    std::uint64_t AdRewardMultiplier() const override {
        return Wallet() ? Wallet()->AdRewardMultiplier() : 0;
    }
    void AddLevelReward(std::uint64_t multiplier) override {
        if (Wallet()) Wallet()->AddLevelReward(multiplier);
    }
    void AddLevelWithAdReward() override {
        if (Wallet()) Wallet()->AddLevelWithAdReward();
    }
    engine::Sink<>* OnGoldChanged() override {
        return Wallet() ? &Wallet()->OnGoldChanged() : nullptr;
    }

    void ToggleVibro() override {
        if (VibrationController::Instance)
            VibrationController::Instance->ToggleVibro();
        else
            engine::Log::Warning("ui", "The vibration switch has no controller to toggle");
    }
    void ToggleSound() override {
        if (SoundController::Instance)
            SoundController::Instance->ToggleSound();
        else
            engine::Log::Warning("ui", "The sound switch has no controller to toggle");
    }

private:
    static LevelController* Level() { return LevelController::Instance; }
    static CurrencyController* Wallet() { return CurrencyController::Instance; }
};
