/*
 * Keeps the gold and gem totals in memory, changes them with arithmetic that stops at the ends of
 * the range, and tells listeners after each change made here. When the default save is pulled,
 * both totals are read and shown; they go back to the save only through SaveGold and SaveGems.
 * Level rewards take two steps: a Generate call stores a drawn reward or multiplier, and a later
 * Add call turns the stored numbers into gems.
 */
#include "economy/CurrencyController.h"

#include <limits>

#include "engine/core/Format.h"
#include "engine/core/Random.h"
#include "util/SavedValue.h"
#include "grid/MergeQueueData.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;

namespace {
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

// A drawn int as money; a negative draw (bad scene data) pays nothing.
std::uint64_t AsMoney(int value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }
}  // namespace

std::uint64_t CurrencyController::SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    // Compares with kMax - b because a + b would already have wrapped. With b = 10, any a above
    // kMax - 10 gives kMax.
    return a > kMax - b ? kMax : a + b;
}

std::uint64_t CurrencyController::SaturatingMul(std::uint64_t a, std::uint64_t b) {
    // Also keeps the division below from dividing by zero.
    if (a == 0 || b == 0) return 0;
    return a > kMax / b ? kMax : a * b;
}

std::uint64_t CurrencyController::SaturatingSub(std::uint64_t a, std::uint64_t b) {
    // Unsigned subtraction would wrap to a huge amount: 5 - 8 must give 0.
    return a > b ? a - b : 0;
}

void CurrencyController::Awake() {
    Instance = this;
    Stow::OnDefaultSavePulled.Subscribe(this, &CurrencyController::OnSavePulled);
}

void CurrencyController::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void CurrencyController::OnSavePulled() {
    goldAmount_ = LoadSaved<std::uint64_t>("GoldAmount", 0);
    gemsAmount_ = LoadSaved<std::uint64_t>("GemsAmount", 0);
    OnGoldShown.Raise(goldAmount_, false);
    OnGemsShown.Raise(gemsAmount_, false);
}

void CurrencyController::IncreaseGold(std::uint64_t amount) {
    goldAmount_ = SaturatingAdd(goldAmount_, amount);
    // Raised after the new total is stored, so a handler that reads GoldAmount() sees it.
    onGoldChanged_.Raise();
    OnGoldShown.Raise(goldAmount_, true);
}

void CurrencyController::ReduceGold(std::uint64_t amount) {
    // Spending more than is held empties the purse without any signal, so a caller that must
    // refuse the purchase has to compare first.
    goldAmount_ = SaturatingSub(goldAmount_, amount);
    onGoldChanged_.Raise();
    OnGoldShown.Raise(goldAmount_, true);
}

void CurrencyController::IncreaseGems(std::uint64_t amount) {
    gemsAmount_ = SaturatingAdd(gemsAmount_, amount);
    onGemsChanged_.Raise();
    OnGemsShown.Raise(gemsAmount_, true);
}

void CurrencyController::ReduceGems(std::uint64_t amount) {
    gemsAmount_ = SaturatingSub(gemsAmount_, amount);
    onGemsChanged_.Raise();
    OnGemsShown.Raise(gemsAmount_, true);
}

void CurrencyController::ResetGold() {
    goldAmount_ = 0;
    onGoldChanged_.Raise();
    OnGoldShown.Raise(goldAmount_, false);
}

void CurrencyController::AddCustomReward(std::uint64_t amount) {
    IncreaseGold(amount);
    onReward_.Raise();
}

void CurrencyController::AddLevelReward(std::uint64_t multiplier) {
    // Pays from the stored reward, which is 0 until generated or set, and leaves it stored, so a
    // second call pays again.
    IncreaseGems(SaturatingMul(multiplier, levelReward_));
    onReward_.Raise();
}

void CurrencyController::AddLevelWithAdReward() {
    IncreaseGems(SaturatingMul(levelReward_, adRewardMultiplier_));
    onReward_.Raise();
}

void CurrencyController::GetAdvertisementRevard(std::uint64_t multiplier) {
    IncreaseGems(SaturatingMul(multiplier, advertisementReward));
    onReward_.Raise();
}

void CurrencyController::GenerateLevelRward(std::uint64_t multiplier) {
    // The range's max is excluded: levelReward 30 to 50 with multiplier 2 stores 60 to 98.
    levelReward_ = SaturatingMul(multiplier, AsMoney(engine::Random::Range(levelReward.min, levelReward.max)));
}

void CurrencyController::GenerateAdRewardMultiplier() {
    adRewardMultiplier_ =
        AsMoney(engine::Random::Range(adRewardMultiplier.min, adRewardMultiplier.max));
}

void CurrencyController::GenerateAdRewardMultiplier(float maxMultiplier) {
    const float low = static_cast<float>(adRewardMultiplier.min);
    // Only the upper end is scaled: a range of 2 to 10 with maxMultiplier 1.5 draws between 2 and
    // 15.
    const float high = static_cast<float>(adRewardMultiplier.max) * maxMultiplier;
    adRewardMultiplier_ = MergeQueueData::ToMoney(engine::Random::Range(low, high));
}

void CurrencyController::SaveGold() { StoreSaved<std::uint64_t>("GoldAmount", goldAmount_); }

void CurrencyController::SaveGems() { StoreSaved<std::uint64_t>("GemsAmount", gemsAmount_); }

std::vector<std::string> CurrencyController::Validate() const {
    std::vector<std::string> problems;
    auto check = [&](const char* name, const IntRange& r) {
        // The two tests are independent, so min -1 with max -5 reports two problems.
        if (r.min < 0)
            problems.push_back(engine::Format("{0}: min is {1}; an amount cannot be negative", name, r.min));
        if (r.max < r.min)
            problems.push_back(engine::Format("{0}: max {1} is below min {2}", name, r.max, r.min));
    };
    check("levelReward", levelReward);
    check("adRewardMultiplier", adRewardMultiplier);
    return problems;
}
