// CurrencyViewHooks: how the wallet reaches the on-screen gold and gem
// counters, which belong to the interface module. Empty hooks do nothing.
#pragma once

#include <cstdint>
#include <functional>

struct CurrencyViewHooks {
    // Show the amount at once.
    static inline std::function<void(std::uint64_t)> updateGold;
    static inline std::function<void(std::uint64_t)> updateGems;
    // Count up or down to the amount.
    static inline std::function<void(std::uint64_t)> updateGoldAnimated;
    static inline std::function<void(std::uint64_t)> updateGemsAnimated;

    static void Call(const std::function<void(std::uint64_t)>& hook, std::uint64_t amount) {
        if (hook) hook(amount);
    }
    static void Reset() {
        updateGold = {};
        updateGems = {};
        updateGoldAnimated = {};
        updateGemsAnimated = {};
    }
};
