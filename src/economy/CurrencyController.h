// CurrencyController: the player's gold (earned and spent inside one level,
// back to 0 when the game moves on) and gems (the lasting currency, saved),
// and the rewards of the last completed level. Amounts and multipliers are
// unsigned 64-bit; subtraction stops at 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class CurrencyController : public engine::Component {
    ENGINE_COMPONENT(CurrencyController)

public:
    // min inclusive, max exclusive.
    struct IntRange {
        int min = 0;
        int max = 0;
        template <class V>
        void Reflect(V& v) {
            v("min", min);
            v("max", max);
        }
    };

    // Set in Awake, cleared in OnDestroy.
    static inline CurrencyController* Instance = nullptr;

    // Range of the base level reward, in gems.
    IntRange levelReward{30, 50};
    // Range of the advertisement multiplier.
    IntRange adRewardMultiplier{2, 10};

    // Subscribe-only; the wallet raises them.
    engine::Sink<>& OnGoldChanged() { return onGoldChanged_; }
    engine::Sink<>& OnGemsChanged() { return onGemsChanged_; }
    engine::Sink<>& OnReward() { return onReward_; }
    // The amount the counters should show now, counting up or down to it when
    // `animated` (the counters listen; class-wide, so they may wake first).
    static inline engine::ClassEvent<std::uint64_t, bool> OnGoldShown;
    static inline engine::ClassEvent<std::uint64_t, bool> OnGemsShown;

    // Base reward of an advertisement.
    std::uint64_t AdvertisementReward() const { return advertisementReward; }
    // The setters below change the amount only: no event, no counter update.
    std::uint64_t GoldAmount() const { return goldAmount_; }
    void SetGoldAmount(std::uint64_t amount) { goldAmount_ = amount; }
    std::uint64_t GemsAmount() const { return gemsAmount_; }
    void SetGemsAmount(std::uint64_t amount) { gemsAmount_ = amount; }
    // Reward of the last completed level, in gems.
    std::uint64_t LevelReward() const { return levelReward_; }
    void SetLevelReward(std::uint64_t reward) { levelReward_ = reward; }
    // Multiplier the advertisement button offers for the level reward.
    std::uint64_t AdRewardMultiplier() const { return adRewardMultiplier_; }
    void SetAdRewardMultiplier(std::uint64_t multiplier) { adRewardMultiplier_ = multiplier; }

    // Handler of the default-save-pulled event: loads both amounts and shows
    // them without animation.
    void OnSavePulled();
    void IncreaseGold(std::uint64_t amount);
    void ReduceGold(std::uint64_t amount);
    void IncreaseGems(std::uint64_t amount);
    void ReduceGems(std::uint64_t amount);
    void ResetGold();
    // Gold, then OnReward.
    void AddCustomReward(std::uint64_t amount);
    // multiplier x LevelReward gems, then OnReward.
    void AddLevelReward(std::uint64_t multiplier);
    // LevelReward x AdRewardMultiplier gems, then OnReward.
    void AddLevelWithAdReward();
    // multiplier x the advertisement reward in gems, then OnReward.
    void GetAdvertisementRevard(std::uint64_t multiplier);
    // LevelReward = multiplier x a random integer from levelReward.
    void GenerateLevelRward(std::uint64_t multiplier);
    // A random integer from adRewardMultiplier.
    void GenerateAdRewardMultiplier();
    // A random real from min to max x maxMultiplier, truncated.
    void GenerateAdRewardMultiplier(float maxMultiplier);
    void SaveGold();
    void SaveGems();

    // What is wrong with the authored ranges ("levelReward: ..."); empty when
    // fit. For the data loader, which refuses a wallet with problems.
    std::vector<std::string> Validate() const;

    // a + b and a x b, stopping at the largest amount instead of wrapping.
    static std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b);
    static std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b);
    // a - b, stopping at 0.
    static std::uint64_t SaturatingSub(std::uint64_t a, std::uint64_t b);

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("levelReward", levelReward);
        v("advertisementReward", advertisementReward);
        v("adRewardMultiplier", adRewardMultiplier);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Event<> onGoldChanged_;
    engine::Event<> onGemsChanged_;
    engine::Event<> onReward_;
    std::uint64_t advertisementReward = 300;
    std::uint64_t goldAmount_ = 0;
    std::uint64_t gemsAmount_ = 0;
    std::uint64_t levelReward_ = 0;
    std::uint64_t adRewardMultiplier_ = 0;
};
