#include "engine/tween/Ease.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Point {
    Ease ease;
    float t;
    float expected;
};

// Values worked out by hand from each curve's definition, at the midpoint and,
// for the in-out curves, at a quarter (so swapped halves show).
// clang-format off
const std::vector<Point> kPoints = {
    {Ease::Linear, 0.5f, 0.5f},
    {Ease::InSine, 0.5f, 0.2928932f},     {Ease::OutSine, 0.5f, 0.7071068f},
    {Ease::InOutSine, 0.5f, 0.5f},        {Ease::InOutSine, 0.25f, 0.1464466f},
    {Ease::InQuad, 0.5f, 0.25f},          {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.5f, 0.5f},        {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InCubic, 0.5f, 0.125f},        {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.5f, 0.5f},       {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InQuart, 0.5f, 0.0625f},       {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.5f, 0.5f},       {Ease::InOutQuart, 0.25f, 0.03125f},
    {Ease::InQuint, 0.5f, 0.03125f},      {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InOutQuint, 0.5f, 0.5f},       {Ease::InOutQuint, 0.25f, 0.015625f},
    {Ease::InExpo, 0.5f, 0.03125f},       {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.5f, 0.5f},        {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InCirc, 0.5f, 0.1339746f},     {Ease::OutCirc, 0.5f, 0.8660254f},
    {Ease::InOutCirc, 0.5f, 0.5f},        {Ease::InOutCirc, 0.25f, 0.0669873f},
    {Ease::InBack, 0.5f, -0.0876975f},    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::InOutBack, 0.5f, 0.5f},        {Ease::InOutBack, 0.25f, -0.0996818f},
    {Ease::InElastic, 0.5f, -0.015625f},  {Ease::OutElastic, 0.5f, 1.015625f},
    {Ease::InOutElastic, 0.5f, 0.5f},     {Ease::InOutElastic, 0.25f, 0.0119694f},
    {Ease::InBounce, 0.5f, 0.234375f},    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::InOutBounce, 0.5f, 0.5f},      {Ease::InOutBounce, 0.25f, 0.1171875f},
};
// clang-format on

std::vector<Ease> AllEases() {
    std::vector<Ease> all;
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i)
        all.push_back(static_cast<Ease>(i));
    return all;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    for (Ease e : AllEases()) {
        EXPECT_EQ(easing::Evaluate(e, 0.0f), 0.0f) << easing::Name(e);
        EXPECT_EQ(easing::Evaluate(e, 1.0f), 1.0f) << easing::Name(e);
        // Outside [0, 1] (and NaN) time is clamped, so a late frame never overshoots the end.
        EXPECT_EQ(easing::Evaluate(e, -0.5f), 0.0f) << easing::Name(e);
        EXPECT_EQ(easing::Evaluate(e, 1.5f), 1.0f) << easing::Name(e);
        EXPECT_EQ(easing::Evaluate(e, std::nanf("")), 0.0f) << easing::Name(e);
    }
}

TEST(Ease, MidpointsAndQuartersMatchTheCurvesDefinitions) {
    for (const Point& p : kPoints)
        EXPECT_NEAR(easing::Evaluate(p.ease, p.t), p.expected, 1e-5f)
            << easing::Name(p.ease) << " at " << p.t;
}

// Out is In played backwards, and each InOut is In on the first half and
// mirrored on the second; checked on a grid for every family.
TEST(Ease, FamiliesAreMirrorImagesOfTheirInCurve) {
    for (int family = 0; family < 10; ++family) {
        const auto in = static_cast<Ease>(1 + family * 3);
        const auto out = static_cast<Ease>(2 + family * 3);
        const auto inOut = static_cast<Ease>(3 + family * 3);
        // The in-out elastic rings with a longer period, and the in-out back
        // overshoots further, than their in curves.
        const float period = in == Ease::InElastic ? 0.45f : -1.0f;
        const float param = in == Ease::InBack ? easing::kBackOvershoot * 1.525f : -1.0f;
        for (int i = 1; i < 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            EXPECT_NEAR(easing::Evaluate(out, t), 1.0f - easing::Evaluate(in, 1.0f - t), 1e-5f)
                << easing::Name(out) << " at " << t;
            EXPECT_NEAR(easing::Evaluate(inOut, t), 1.0f - easing::Evaluate(inOut, 1.0f - t), 1e-5f)
                << easing::Name(inOut) << " at " << t;
            if (t < 0.5f) {
                EXPECT_NEAR(easing::Evaluate(inOut, t),
                            easing::Evaluate(in, 2.0f * t, param, period) / 2.0f, 1e-5f)
                    << easing::Name(inOut) << " at " << t;
            }
        }
    }
}

TEST(Ease, BackOvershootAndElasticAmplitudeShapeTheCurve) {
    // Without overshoot a back ease is a plain cubic.
    EXPECT_NEAR(easing::Evaluate(Ease::OutBack, 0.3f, 0.0f), easing::Evaluate(Ease::OutCubic, 0.3f),
                1e-6f);
    EXPECT_GT(easing::Evaluate(Ease::OutBack, 0.7f, 3.0f), easing::Evaluate(Ease::OutBack, 0.7f));
    // A larger amplitude rings higher past the end.
    float peakDefault = 0, peakHigh = 0;
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100.0f;
        peakDefault = std::max(peakDefault, easing::Evaluate(Ease::OutElastic, t));
        peakHigh = std::max(peakHigh, easing::Evaluate(Ease::OutElastic, t, 2.0f, 0.3f));
    }
    EXPECT_GT(peakDefault, 1.0f);
    EXPECT_GT(peakHigh, peakDefault);
}

}  // namespace
}  // namespace engine
