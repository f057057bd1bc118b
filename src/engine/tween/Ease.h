// Ease: the standard easing curves, each a map of normalised time [0, 1] to
// progress, with progress exactly 0 at 0 and exactly 1 at 1 so tweens land on
// their end values. Back overshoots and elastic rings outside [0, 1] on the
// way. Tweens default to OutQuad; sequences to Linear (their children ease).
#pragma once

namespace engine {

// One family per line.
// clang-format off
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

namespace easing {

inline constexpr Ease kDefault = Ease::OutQuad;
// How far back eases overshoot (the classic 10 % overshoot).
inline constexpr float kBackOvershoot = 1.70158f;
// Elastic amplitude (1 = no extra height) and period in normalised time; a
// period of 0 picks 0.3 for In/Out and 0.45 for InOut.
inline constexpr float kElasticAmplitude = 1.0f;
inline constexpr float kElasticPeriod = 0.0f;

// Progress at normalised time t (clamped to [0, 1]). `param` is the overshoot
// of back eases or the amplitude of elastic ones; `period` only matters for
// elastic eases. Pass negative values for the defaults.
float Evaluate(Ease ease, float t, float param = -1.0f, float period = -1.0f);

// The ease's name as written in code ("InOutSine"); "?" for values out of range.
const char* Name(Ease ease);

}  // namespace easing
}  // namespace engine
