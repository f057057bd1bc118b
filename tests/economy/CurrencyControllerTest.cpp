// The wallet: amounts that never wrap below 0 or past the top, the order of
// its events and counter updates, the drawn rewards and what it saves.
#include "economy/CurrencyController.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "save/SaveTestUtil.h"
#include "save/StowInitializer.h"
#include "save/StowPuller.h"

using Brindlex::StowVault::Stow;

namespace {

// The largest amount the wallet can hold. It serves as the expected result when an addition or
// product overflows, and as the starting value when searching for the smallest draw.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Gives every test a wallet that has already been through its first frame next to the save
// initializer and puller, with its events and counter updates written to one list so that their
// relative order can be compared.
class CurrencyControllerTest : public Brindlex::StowVault::testing::CleanStow {
protected:
    CurrencyControllerTest() {
        // A fixed seed makes the random draws repeat from run to run, so the checks on the ends of
        // the ranges cannot pass one time and fail the next.
        engine::Random::SetSeed(11);
        scene.CreateGameObject("Stow").AddComponent<Brindlex::StowVault::StowInitializer>();
        wallet = &scene.CreateGameObject("Wallet").AddComponent<CurrencyController>();
        scene.CreateGameObject("Puller").AddComponent<Brindlex::StowVault::StowPuller>();
        // This frame runs before anything is subscribed, so whatever is announced while starting
        // and loading stays out of `trace`.
        scene.Step(1.0f / 60);
        // Builds a handler that appends a fixed word. `what` is captured by value because the
        // handler outlives the call that made it.
        auto note = [this](const char* what) {
            return [this, what] { trace.push_back(what); };
        };
        wallet->OnGoldChanged().Subscribe(note("gold"));
        wallet->OnGemsChanged().Subscribe(note("gems"));
        wallet->OnReward().Subscribe(note("reward"));
        // What the counters are told to show: at once ("show") or counting ("count").
        CurrencyController::OnGoldShown.Subscribe([this](std::uint64_t v, bool animated) {
            trace.push_back((animated ? "count gold " : "show gold ") + std::to_string(v));
        });
        CurrencyController::OnGemsShown.Subscribe([this](std::uint64_t v, bool animated) {
            trace.push_back((animated ? "count gems " : "show gems ") + std::to_string(v));
        });
    }

    // Members are destroyed in reverse order, so the scene goes before the log and the save
    // directory. `wallet` points at a component added to the scene and is not deleted here.
    Brindlex::StowVault::testing::TempSaveDir dir;
    engine::LogCapture log;
    engine::Scene scene;
    CurrencyController* wallet = nullptr;
    std::vector<std::string> trace;
};

TEST_F(CurrencyControllerTest, AmountsStopAtZeroAndAtTheTopAndEveryChangeIsAnnouncedThenCounted) {
    struct Case {
        const char* name;
        std::uint64_t gold, gems;
        std::function<void(CurrencyController&)> act;
        std::uint64_t goldAfter, gemsAfter;
        // The complete expected list, in order. An extra event, such as a gems event after a gold
        // change, fails the case just as a missing one does.
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"reduce past zero", 100, 0, [](CurrencyController& w) { w.ReduceGold(150); }, 0, 0,
         {"gold", "count gold 0"}},
        {"reduce", 100, 0, [](CurrencyController& w) { w.ReduceGold(40); }, 60, 0, {"gold", "count gold 60"}},
        {"increase past the top", kMax - 1, 0, [](CurrencyController& w) { w.IncreaseGold(5); }, kMax, 0,
         {"gold", "count gold " + std::to_string(kMax)}},
        {"gems past zero", 0, 3, [](CurrencyController& w) { w.ReduceGems(4); }, 0, 0, {"gems", "count gems 0"}},
        {"gems", 0, 3, [](CurrencyController& w) { w.IncreaseGems(4); }, 0, 7, {"gems", "count gems 7"}},
        {"reset", 70, 0, [](CurrencyController& w) { w.ResetGold(); }, 0, 0, {"gold", "show gold 0"}},
        {"custom reward", 5, 0, [](CurrencyController& w) { w.AddCustomReward(10); }, 15, 0,
         {"gold", "count gold 15", "reward"}},
        {"level reward", 0, 1,
         [](CurrencyController& w) {
             w.SetLevelReward(42);
             // The argument multiplies the stored reward: 1 gem held plus 42 * 1 gives 43.
             w.AddLevelReward(1);
         },
         0, 43, {"gems", "count gems 43", "reward"}},
        {"level reward with the ad", 0, 0,
         [](CurrencyController& w) {
             w.SetLevelReward(42);
             w.SetAdRewardMultiplier(3);
             // Takes no argument and uses both values set before it: 42 * 3 = 126.
             w.AddLevelWithAdReward();
         },
         0, 126, {"gems", "count gems 126", "reward"}},
        {"advertisement", 0, 0, [](CurrencyController& w) { w.GetAdvertisementRevard(2); }, 0, 600,
         {"gems", "count gems 600", "reward"}},
        {"product past the top", 0, 0,
         [](CurrencyController& w) {
             w.SetLevelReward(kMax / 2);
             // Here the product itself overflows, before it is added to the amount. Wrapped 64-bit
             // arithmetic would give 2^63 - 3, so the expected `kMax` shows that the
             // multiplication is capped too.
             w.AddLevelReward(3);
         },
         0, kMax, {"gems", "count gems " + std::to_string(kMax), "reward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wallet->SetGoldAmount(c.gold);
        wallet->SetGemsAmount(c.gems);
        // All cases share one wallet. Both amounts are set anew and the list is emptied
        // afterwards, so it holds only what `act` causes.
        trace.clear();
        c.act(*wallet);
        EXPECT_EQ(wallet->GoldAmount(), c.goldAfter);
        EXPECT_EQ(wallet->GemsAmount(), c.gemsAfter);
        EXPECT_EQ(trace, c.trace);
    }
}

TEST_F(CurrencyControllerTest, DrawnRewardsStayInTheirRanges) {
    struct Case {
        const char* name;
        std::function<std::uint64_t(CurrencyController&)> draw;
        std::uint64_t low, high;
        // Set where the drawn value is doubled: 30 to 49 becomes 60 to 98, and an odd result would
        // mean that the draw was made from the wider range instead.
        bool even;
    };
    const Case cases[] = {
        {"level", [](CurrencyController& w) { w.GenerateLevelRward(1); return w.LevelReward(); }, 30, 49, false},
        {"bonus level", [](CurrencyController& w) { w.GenerateLevelRward(2); return w.LevelReward(); }, 60, 98,
         true},
        {"ad", [](CurrencyController& w) { w.GenerateAdRewardMultiplier(); return w.AdRewardMultiplier(); }, 2, 9,
         false},
        {"bonus ad", [](CurrencyController& w) { w.GenerateAdRewardMultiplier(0.5f); return w.AdRewardMultiplier(); },
         2, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each starts at the opposite extreme, so the first draw replaces both.
        std::uint64_t seenLow = kMax, seenHigh = 0;
        for (int i = 0; i < 400; ++i) {
            const std::uint64_t v = c.draw(*wallet);
            ASSERT_GE(v, c.low);
            ASSERT_LE(v, c.high);
            if (c.even) {
                ASSERT_EQ(v % 2, 0u);
            }
            seenLow = std::min(seenLow, v);
            seenHigh = std::max(seenHigh, v);
        }
        // Staying inside the range is not enough: the lowest value must also turn up among the 400
        // draws, which catches a range that is too narrow.
        EXPECT_EQ(seenLow, c.low);
        // The bonus ad multiplier reaches 5 only on a draw of exactly 5.0.
        EXPECT_GE(seenHigh, c.high - (c.high == 5 ? 1 : 0));
    }
}

TEST_F(CurrencyControllerTest, EmptyAndBrokenRangesDrawTheirMinimumOrNothingAndAreRefused) {
    // Equal ends are a valid range with one possible value, so the result is exactly 7 * 3 = 21
    // and `Validate` has no complaint.
    wallet->levelReward = {7, 7};
    wallet->GenerateLevelRward(3);
    EXPECT_EQ(wallet->LevelReward(), 21u);
    EXPECT_TRUE(wallet->Validate().empty());

    // A negative draw must become 0. Converted straight to the unsigned amount, -5 would turn into
    // a number close to `kMax`.
    wallet->levelReward = {-5, -5};
    wallet->adRewardMultiplier = {4, 2};
    wallet->GenerateLevelRward(1);
    EXPECT_EQ(wallet->LevelReward(), 0u);
    EXPECT_EQ(wallet->Validate(), (std::vector<std::string>{
                                      "levelReward: min is -5; an amount cannot be negative",
                                      "adRewardMultiplier: max 2 is below min 4"}));
}

TEST_F(CurrencyControllerTest, BothAmountsAreSavedAndComeBackWithoutEventsOnTheNextRun) {
    EXPECT_EQ(trace, std::vector<std::string>{});
    wallet->IncreaseGold(kMax);
    // Differs from the gold amount so that swapped keys would show. It also has no exact double
    // representation, so a save that went through floating point would not bring it back.
    wallet->IncreaseGems(kMax - 7);
    wallet->SaveGold();
    wallet->SaveGems();
    for (int i = 0; i < 6; ++i) scene.Step(1.0f / 60);
    EXPECT_EQ(Stow::Load<std::uint64_t>("GoldAmount"), kMax);

    // The save state and its event are shared by both scenes, and the first scene is still alive.
    // Clearing them makes the second load start afresh without the earlier subscribers, and has to
    // happen before the new components are added, or their subscriptions could be dropped as well.
    Stow::Reset();
    Stow::OnDefaultSavePulled.RemoveAll();
    std::vector<std::string> shown;
    engine::Scene next;
    CurrencyController::OnGoldShown.Subscribe([&](std::uint64_t v, bool) { shown.push_back("gold " + std::to_string(v)); });
    CurrencyController::OnGemsShown.Subscribe([&](std::uint64_t v, bool) { shown.push_back("gems " + std::to_string(v)); });
    next.CreateGameObject("Stow").AddComponent<Brindlex::StowVault::StowInitializer>();
    auto& again = next.CreateGameObject("Wallet").AddComponent<CurrencyController>();
    // Subscribed before the frame that loads, unlike in the fixture, so a load that announced a
    // change would be counted.
    int events = 0;
    again.OnGoldChanged().Subscribe([&] { ++events; });
    again.OnGemsChanged().Subscribe([&] { ++events; });
    next.CreateGameObject("Puller").AddComponent<Brindlex::StowVault::StowPuller>();
    next.Step(1.0f / 60);

    EXPECT_EQ(again.GoldAmount(), kMax);
    EXPECT_EQ(again.GemsAmount(), kMax - 7);
    EXPECT_EQ(events, 0);
    // Loading still has to fill the counters, once each and gold first, even though no change
    // event is raised.
    EXPECT_EQ(shown, (std::vector<std::string>{"gold " + std::to_string(kMax), "gems " + std::to_string(kMax - 7)}));
}

}  // namespace
