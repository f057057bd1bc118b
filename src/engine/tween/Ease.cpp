// Easing curves in their textbook closed forms; In and InOut variants are
// derived from the same pieces so the families stay symmetric.
#include "engine/tween/Ease.h"

#include <cmath>

namespace engine::easing {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    // The last arc ends on 1: at t = 1 the offset is 0.125/d, which adds 0.015625 to 0.984375.
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The phase shift of the elastic ring for amplitude a and period p, chosen so
// the ring meets its endpoint.
float ElasticPhase(float a, float p) {
    // For a = 1 the arcsine is a quarter turn, so the shift is p/4, or 0.075 for a period of 0.3.
    // An amplitude below 1 would give NaN.
    return p / kTwoPi * std::asin(1.0f / a);  // a >= 1 here
}

// At t = 1 the sine yields 1/a, which the amplitude scales back to 1. At t = 0 the envelope is
// still 2^-10, so the exact 0 comes from Evaluate's early return.
float InElastic(float t, float a, float p) {
    float s = ElasticPhase(a, p);
    float u = t - 1.0f;
    return -(a * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * kTwoPi / p));
}

float OutElastic(float t, float a, float p) {
    float s = ElasticPhase(a, p);
    return a * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / p) + 1.0f;
}

}  // namespace

float Evaluate(Ease ease, float t, float param, float period) {
    // Returning both ends here makes them exact; InExpo, for one, would give about 0.001 at 0.
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    if (t >= 1.0f) return 1.0f;
    // Only negative values mean the default. An overshoot of 0 is kept and turns InBack into a
    // plain cubic.
    const float back = param < 0 ? kBackOvershoot : param;
    float amplitude = param < 0 ? kElasticAmplitude : param;
    if (amplitude < 1.0f) amplitude = 1.0f;  // below 1 the ring would not meet its ends
    const bool defaultPeriod = !(period > 0.0f);

    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            // InOut curves run the In half at double speed and half height, then its mirror image.
            // Here 0.25 gives 0.125 and 0.75 gives 0.875.
            return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.0f - std::pow(1.0f - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8.0f * std::pow(t, 4.0f)
                            : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
        case Ease::InQuint:
            return std::pow(t, 5.0f);
        case Ease::OutQuint:
            return 1.0f - std::pow(1.0f - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16.0f * std::pow(t, 5.0f)
                            : 1.0f - std::pow(-2.0f * t + 2.0f, 5.0f) / 2.0f;
        case Ease::InExpo:
            return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
        case Ease::InBack:
            // Negative while t is below back / (back + 1), about 0.63 with the default overshoot.
            return (back + 1.0f) * t * t * t - back * t * t;
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + (back + 1.0f) * u * u * u + back * u * u;
        }
        case Ease::InOutBack: {
            // Each half is drawn at half height, which would also halve the overshoot. The larger
            // factor brings the default back to about 0.1.
            float s = back * 1.525f;
            if (t < 0.5f) return (4.0f * t * t * ((s + 1.0f) * 2.0f * t - s)) / 2.0f;
            float u = 2.0f * t - 2.0f;
            return (u * u * ((s + 1.0f) * u + s) + 2.0f) / 2.0f;
        }
        case Ease::InElastic:
            return InElastic(t, amplitude, defaultPeriod ? 0.3f : period);
        case Ease::OutElastic:
            return OutElastic(t, amplitude, defaultPeriod ? 0.3f : period);
        case Ease::InOutElastic: {
            // Each half gets doubled time, so a period of 0.45 spans 0.225 of the whole tween.
            float p = defaultPeriod ? 0.45f : period;
            if (t < 0.5f) return InElastic(2.0f * t, amplitude, p) / 2.0f;
            return OutElastic(2.0f * t - 1.0f, amplitude, p) / 2.0f + 0.5f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // Both halves reuse OutBounce, the first one flipped: t = 0.25 gives (1 - 0.765625) /
            // 2, about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by values outside the enum, which then behave as Linear.
    return t;
}

// The enum value is the index into this table, so names must keep the order of Ease in the header,
// and a new ease needs its name in the same place.
const char* Name(Ease ease) {
    // clang-format off
    static const char* const names[] = {
        "Linear",
        "InSine", "OutSine", "InOutSine",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InBack", "OutBack", "InOutBack",
        "InElastic", "OutElastic", "InOutElastic",
        "InBounce", "OutBounce", "InOutBounce",
    };
    // clang-format on
    auto i = static_cast<unsigned>(ease);
    // The unsigned cast turns negative values into huge ones, so one comparison covers both ends.
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

}  // namespace engine::easing
