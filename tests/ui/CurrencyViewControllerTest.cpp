/*
 * Checks the wallet view that counts its gold and gems labels towards new amounts and pulses the
 * coin icon. An animated update starts a count on each active label from the number it shows, and
 * frames carry it on to the target. Hiding a label, switching the view off or an immediate update
 * ends a count early, and the label must still show the right amount. Parsing and interpolation
 * are also checked alone, without a scene.
 */
#include "ui/CurrencyViewController.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "UiTestScene.h"

namespace uitest {
namespace {

class CurrencyViewControllerTest : public UiTestScene {
protected:
    // Two labels show gold, one of them inactive, so an update of gold exercises both the count
    // and the immediate path.
    CurrencyViewControllerTest() {
        engine::AwakeBatch batch(scene);
        gold = &Label("Gold", nullptr, "0");
        hiddenGold = &Label("Hidden Gold", nullptr, "0");
        hiddenGold->gameObject().SetActive(false);
        gems = &Label("Gems", nullptr, "0");
        view = &scene.CreateGameObject("Wallet").AddComponent<CurrencyViewController>();
        view->goldAmountTexts = {engine::Ref<engine::Text>(gold),
                                 engine::Ref<engine::Text>(hiddenGold)};
        view->gemsAmountTexts = {engine::Ref<engine::Text>(gems)};
    }
    std::uint64_t Shown(const engine::Text& t) const { return std::stoull(t.text); }

    engine::Text* gold = nullptr;
    engine::Text* hiddenGold = nullptr;
    engine::Text* gems = nullptr;
    CurrencyViewController* view = nullptr;
};

TEST_F(CurrencyViewControllerTest, ACountReachesTheNewAmountThroughTheValuesBetween) {
    EXPECT_EQ(CurrencyViewController::Instance, view);
    view->UpdateCurrencyAmountAnimated(100);
    EXPECT_EQ(hiddenGold->text, "100") << "an inactive label is told at once";
    Frames(31);  // the first frame only finishes the frame the count began in
    // 30 counted frames are half of a default count, so 0 to 100 stands near 50. The 40 frames
    // that follow run past its end.
    EXPECT_NEAR(static_cast<double>(Shown(*gold)), 50, 1);
    std::uint64_t last = Shown(*gold);
    for (int i = 0; i < 40; ++i) {
        Frame();
        EXPECT_GE(Shown(*gold), last) << "counts up, never back";
        last = Shown(*gold);
    }
    EXPECT_EQ(gold->text, "100");
    EXPECT_FALSE(view->IsCounting(*gold));
}

// The label's "+25" is read as 25 and rewritten without the sign as soon as the count starts: the
// first text is recorded before any frame has run.
TEST_F(CurrencyViewControllerTest, ARewardLabelCountsDownToZeroWithoutItsPlusSign) {
    gems->text = "+25";
    view->StartTextAnimation(*gems, 0, 1);
    std::vector<std::string> seen;
    for (int i = 0; i < 70; ++i) {
        if (seen.empty() || seen.back() != gems->text) seen.push_back(gems->text);
        Frame();
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "25");
    EXPECT_EQ(gems->text, "0");
    for (const std::string& s : seen) EXPECT_EQ(s.find('+'), std::string::npos) << s;
}

TEST_F(CurrencyViewControllerTest, ASecondCountStartsFromTheNumberThenShown) {
    view->UpdateGemsAmountAnimated(1000);
    Frames(30);
    const std::uint64_t midway = Shown(*gems);
    ASSERT_GT(midway, 0u);
    ASSERT_LT(midway, 1000u);
    // The new count has to begin at the midway number. Starting from the old target would show
    // 1000, from the old start 0.
    view->UpdateGemsAmountAnimated(0, 0.5f);
    EXPECT_LE(Shown(*gems), midway);
    EXPECT_GT(Shown(*gems), 0u) << "no jump to the old count's target or start";
    // Also long enough for the first count to have reached its end; if it were still running, it
    // would write 1000 over the 0.
    Seconds(0.6f);
    EXPECT_EQ(gems->text, "0");
}

TEST_F(CurrencyViewControllerTest, CountsEndOnTheExactAmountAndUnreadableLabelsJumpThere) {
    const std::uint64_t big = (std::uint64_t{1} << 53) + 1;  // not a float
    view->UpdateGemsAmountAnimated(big);
    Seconds(1.1f);
    // In single precision 2^53 + 1 rounds to 2^53, so the last step has to write the integer
    // target itself, not an interpolated value.
    EXPECT_EQ(gems->text, std::to_string(big));

    gold->text = "lots";
    // "lots" gives no number to start from, so the target is written at once and no count begins.
    view->StartTextAnimation(*gold, 42, 1);
    EXPECT_EQ(gold->text, "42");
    EXPECT_FALSE(view->IsCounting(*gold));
}

TEST_F(CurrencyViewControllerTest, ALabelHiddenMidCountShowsTheAmountAtOnce) {
    view->UpdateCurrencyAmountAnimated(500);
    Frames(10);
    gold->gameObject().SetActive(false);
    // The hidden label is noticed by the next frame's step, unlike a view switched off, which must
    // write its targets without a further frame.
    Frame();
    EXPECT_EQ(gold->text, "500");
    EXPECT_FALSE(view->IsCounting(*gold));
}

TEST_F(CurrencyViewControllerTest, SwitchingTheViewOffMidCountShowsTheTargets) {
    view->UpdateCurrencyAmountAnimated(300);
    view->UpdateGemsAmountAnimated(40);
    Frames(10);
    // No frame runs between this and the checks: a count on a view that is off gets no more steps,
    // so the targets have to be written here.
    view->gameObject().SetActive(false);
    EXPECT_EQ(gold->text, "300");
    EXPECT_EQ(gems->text, "40");
}

TEST_F(CurrencyViewControllerTest, ImmediateUpdatesStopACountAndShowTheExactAmount) {
    view->UpdateCurrencyAmountAnimated(100);
    Frames(5);
    view->UpdateCurrencyAmount(std::numeric_limits<std::uint64_t>::max());
    // Outlasts the count to 100, which would overwrite the label if the immediate update had not
    // stopped it.
    Frames(70);
    EXPECT_EQ(gold->text, "18446744073709551615");
}

// The largest 64-bit amount parses and one more is refused rather than wrapped. One leading plus
// is allowed; a minus, a second plus or a trailing letter makes the whole label unreadable.
TEST(CurrencyViewAmounts, LabelsParseAsPlainDecimalsWithAnOptionalPlus) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {"25", 25},
        {"+25", 25},
        {"0", 0},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-3", std::nullopt},
        {"12a", std::nullopt},
        {"$10", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrencyViewController::ParseAmount(c.text), c.value) << c.text;
}

// 16777217 is 2^24 + 1, which a float rounds to 16777216, so halfway shows 8388608, while t = 1
// returns the exact end. t above 1 is held at the end. Near kMax a float rounds up to 2^64, beyond
// the integer range, so the result is capped at kMax.
TEST(CurrencyViewAmounts, CountedValuesInterpolateInSinglePrecision) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t start, end;
        float t;
        std::uint64_t shown;
    };
    const Case cases[] = {
        {0, 100, 0.5f, 50},
        {25, 0, 0.5f, 12},  // 12.5 goes to the even neighbour
        {0, 100, 0, 0},
        {0, 100, 1, 100},
        {0, 100, 2, 100},
        {0, 16777217, 0.5f, 8388608},
        {0, 16777217, 1, 16777217},
        {kMax - 1, kMax, 0.5f, kMax},
        {0, kMax, 1, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrencyViewController::CountValue(c.start, c.end, c.t), c.shown)
            << c.start << "->" << c.end;
}

TEST_F(CurrencyViewControllerTest, ACoinPulseIsNotRestartedWhilePlaying) {
    engine::RectTransform& icon = Rect("Coin", {0, 0}, {50, 50});
    view->AnimateCoinIcon(icon.transform());
    Frames(6);
    EXPECT_GT(icon.transform().localScale().x, 1.2f);
    const float during = icon.transform().localScale().x;
    // The call during a pulse leaves the scale untouched and does not queue another pulse: 0.4 s
    // later the icon is back at 1, and only then does a new call take effect.
    view->AnimateCoinIcon(icon.transform());
    EXPECT_FLOAT_EQ(icon.transform().localScale().x, during);
    Seconds(0.4f);
    EXPECT_FLOAT_EQ(icon.transform().localScale().x, 1);
    view->AnimateCoinIcon(icon.transform());
    Frames(3);
    EXPECT_GT(icon.transform().localScale().x, 1);
}

}  // namespace
}  // namespace uitest
