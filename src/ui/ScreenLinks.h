// ScreenLinks: what the screens and the upgrade buttons ask of the rest of
// the game — the level flow, the wallet and the sound and vibration switches — in one narrow face.
//
// The screens never reach the controllers directly: they go through the links
// installed here, so they can be driven in a small fixture scene with a fake.
// ControllerLinks (ControllerLinks.h) forwards to the game's singletons and
// is installed with the interface (UI). With no links installed a
// screen logs the missing link once per request and does nothing.
#pragma once

#include <cstdint>

#include "engine/core/Event.h"

class ScreenLinks {
public:
    virtual ~ScreenLinks() = default;

    // [SECTION] Level flow
    virtual int CurrentLevel() const = 0;
    virtual bool IsBonusLevel() const = 0;
    // A level is being played (start-up starts the first one).
    virtual bool IsOnLevel() const = 0;
    virtual void StartLevel() = 0;
    virtual void ResetLevel() = 0;
    // Whether a chest window takes over from the completed window.
    virtual bool InvokeChestSpawn() = 0;

    // [SECTION] Wallet
    virtual std::uint64_t GoldAmount() const = 0;
    virtual void ReduceGold(std::uint64_t amount) = 0;
    virtual std::uint64_t LevelReward() const = 0;
    virtual std::uint64_t AdRewardMultiplier() const = 0;
    virtual void AddLevelReward(std::uint64_t multiplier) = 0;
    virtual void AddLevelWithAdReward() = 0;
    // The wallet's gold event, to listen to (only the wallet raises it), or null
    // while there is no wallet.
    virtual engine::Sink<>* OnGoldChanged() = 0;

    // [SECTION] Feedback switches
    virtual void ToggleVibro() = 0;
    virtual void ToggleSound() = 0;

    // The installed links, or null.
    static ScreenLinks* Current() { return current_; }
    // Installs `links` (null uninstalls); the caller keeps it alive.
    static void Set(ScreenLinks* links) { current_ = links; }
    // The installed links; logs `who` asked in vain when there are none.
    static ScreenLinks* Require(const char* who);

private:
    static inline ScreenLinks* current_ = nullptr;
};
