/*
 * Animates a button between a resting look, copied once in Awake, and its pressed, released and
 * greyed-out looks. Presses, releases and interactivity changes kill whatever runs under the
 * button's id and start again from the current scale and colours, so one can interrupt another
 * midway. Returns to rest aim at the copies, so Awake has to run before a tween alters the real
 * values. The icon's wiggle has its own id and carries on through presses until it is stopped
 * separately.
 */
#include "ui/HyperCasualButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTweens.h"

namespace {
constexpr float kPressTime = 0.2f;
constexpr float kPopTime = 0.1f;
constexpr float kSettleTime = 0.2f;
constexpr float kColorTime = 0.2f;
// A button this young (seconds since enabled) takes its colour at once.
constexpr double kAppearTime = 0.25;
constexpr float kShakeWait = 1.5f;
constexpr float kShakeTime = 0.5f;
constexpr int kShakeVibrato = 7;
}  // namespace

void HyperCasualButton::Awake() {
    if (baseRect) initialScale = baseRect->transform().localScale();
    if (iconRect) initialIconRotation = iconRect->transform().localRotation();
    initialColorsImages.clear();
    // A missing image still takes a slot, so index i pairs an image with its own colour in
    // JoinInitialColors.
    for (auto& image : images)
        initialColorsImages.push_back(image ? image->color : engine::Color());
    initialColorsTexts.clear();
    for (auto& text : texts) initialColorsTexts.push_back(text ? text->color : engine::Color());
}

void HyperCasualButton::OnEnable() {
    enabledAt_ = engine::Time::unscaledTimeAsDouble();
    PlayIconShake();
}

void HyperCasualButton::OnDisable() {
    // The wiggle loops without end, so it is killed here; OnEnable starts a fresh one.
    StopIconShakeNow();
}

void HyperCasualButton::KillTweens() {
    engine::Tween::Kill(engine::TweenId(*this));
}

void HyperCasualButton::JoinInitialColors(engine::Sequence& sequence, float duration) {
    // The second bound covers images added after Awake: they have no stored colour and are
    // skipped.
    for (std::size_t i = 0; i < images.size() && i < initialColorsImages.size(); ++i)
        if (images[i])
            sequence.Join(engine::ui::DoColor(*images[i], initialColorsImages[i], duration));
    for (std::size_t i = 0; i < texts.size() && i < initialColorsTexts.size(); ++i)
        if (texts[i])
            sequence.Join(engine::ui::DoColor(*texts[i], initialColorsTexts[i], duration));
}

// With initial set, `to` is ignored and the images and labels go back to their own stored colours.
void HyperCasualButton::TweenColors(engine::Color to, float duration, bool initial) {
    engine::Sequence sequence =
        engine::Tween::Sequence().SetId(engine::TweenId(*this)).SetTarget(*this);
    if (initial) {
        JoinInitialColors(sequence, duration);
        return;
    }
    for (auto& image : images)
        if (image) sequence.Join(engine::ui::DoColor(*image, to, duration));
    for (auto& text : texts)
        if (text) sequence.Join(engine::ui::DoColor(*text, to, duration));
}

void HyperCasualButton::Down() {
    KillTweens();
    if (baseRect)
        engine::Tween::Scale(baseRect->transform(), scale.x, kPressTime)
            .SetId(engine::TweenId(*this));
}

void HyperCasualButton::Up() {
    KillTweens();
    engine::Sequence sequence =
        engine::Tween::Sequence().SetId(engine::TweenId(*this)).SetTarget(*this);
    // The colours are joined between the two appends so that they run with the pop: both from 0 to
    // 0.1 s, then the scale settles from 0.1 to 0.3 s. They are restored here because KillTweens
    // may have cut a colour change short.
    if (baseRect) sequence.Append(engine::Tween::Scale(baseRect->transform(), scale.y, kPopTime));
    JoinInitialColors(sequence, kPopTime);
    if (baseRect)
        sequence.Append(engine::Tween::Scale(baseRect->transform(), initialScale, kSettleTime));
}

void HyperCasualButton::FailedUp() {
    KillTweens();
    engine::Sequence sequence =
        engine::Tween::Sequence().SetId(engine::TweenId(*this)).SetTarget(*this);
    if (baseRect)
        sequence.Append(engine::Tween::Scale(baseRect->transform(), initialScale, kSettleTime));
    JoinInitialColors(sequence, kSettleTime);
}

float HyperCasualButton::ColorTime() const {
    // A negative enabledAt_ means OnEnable has not run yet and counts as appearing. Enabled at
    // 10.0 s, a change at 10.1 s is instant and one at 10.3 s takes 0.2 s.
    const bool appearing = enabledAt_ < 0 || engine::Time::unscaledTimeAsDouble() - enabledAt_ < kAppearTime;
    return appearing ? 0 : kColorTime;
}

void HyperCasualButton::ToInteractive() {
    isInteractive = true;
    KillTweens();
    TweenColors({}, ColorTime(), true);
}

void HyperCasualButton::ToNonInteractive() {
    isInteractive = false;
    ForgetPress();
    KillTweens();
    // This sequence and the scale tween below share the button's id, so both have to start after
    // KillTweens.
    TweenColors(inactiveColor, ColorTime(), false);
    // Killing a press or release animation would leave the button squashed
    // or swollen: its release will not come, so it settles here.
    if (baseRect && baseRect->transform().localScale() != initialScale)
        engine::Tween::Scale(baseRect->transform(), initialScale, kSettleTime)
            .SetId(engine::TweenId(*this));
}

void HyperCasualButton::PlayIconShake() {
    if (!shakeIcon || !iconRect) return;
    engine::Transform& icon = iconRect->transform();
    // A killed wiggle leaves the icon tilted, so the new loop starts from the stored rotation.
    icon.SetLocalRotation(initialIconRotation);
    engine::Tween::Kill(engine::TweenId(*iconRect));
    engine::Tween::Sequence()
        .AppendInterval(kShakeWait)
        .Append(
            engine::Tween::PunchRotation(icon, {0, 0, shakePower}, kShakeTime, kShakeVibrato, 1))
        .SetLoops(-1, engine::LoopType::Restart)
        .SetId(engine::TweenId(*iconRect))
        .SetTarget(*iconRect);
}

void HyperCasualButton::StopIconShake() {
    if (!shakeIcon || !iconRect) return;
    engine::Tween::Kill(engine::TweenId(*iconRect));
    engine::Tween::LocalRotate(iconRect->transform(), {0, 0, 0}, kColorTime)
        .SetId(engine::TweenId(*iconRect));
}

void HyperCasualButton::StopIconShakeNow() {
    if (!shakeIcon || !iconRect) return;
    engine::Tween::Kill(engine::TweenId(*iconRect));
}

void HyperCasualButton::Activate() {
    PlayIconShake();
    ToInteractive();
}

void HyperCasualButton::Deactivate() {
    StopIconShake();
    ToNonInteractive();
}

void HyperCasualButton::ShowIndicator() {
    if (indicator && !indicator->gameObject().activeSelf()) indicator->gameObject().SetActive(true);
}

void HyperCasualButton::HideIndicator() {
    if (indicator && indicator->gameObject().activeSelf()) indicator->gameObject().SetActive(false);
}

std::string HyperCasualButton::FirstSprite() const {
    return !images.empty() && images[0] ? images[0]->sprite : std::string();
}

void HyperCasualButton::SetFirstSprite(const std::string& sprite) {
    if (!images.empty() && images[0]) images[0]->sprite = sprite;
}

engine::Color HyperCasualButton::Color() const {
    // Reads the stored copy, so a greyed-out button still reports its normal colour.
    return initialColorsImages.empty() ? engine::Color() : initialColorsImages[0];
}
